#pragma once

#include <QList>
#include <QString>

#include <QMetaType>

#include <optional>

#include "core/TranslatableString.h"
#include "plugins/model/PluginAction.h"
#include "plugins/model/PluginIconTypes.h"
#include "plugins/model/PluginShareTarget.h"

// A Shortcut of the user's library that a plug-in needs.
struct RequiredShortcut {
    QString name;
    std::optional<QString> icloudLink;
    QString description;
    bool operator==(const RequiredShortcut&) const = default;
};

// The description of a plug-in (its manifest.json), as the action engine reads it.
struct PluginManifest {
    QString identifier;
    QuivyxCore::TranslatableString name;
    QuivyxCore::TranslatableString description;
    std::optional<QString> icon;
    std::optional<PluginIconType> iconType;
    QList<PluginAction> actions;
    std::optional<QList<RequiredShortcut>> requiredShortcuts;
    std::optional<PluginExtensionKind> extensionKind;
    std::optional<QList<PluginShareTarget>> shareTargets;

    bool operator==(const PluginManifest&) const = default;

    // The manifest's own kind; else files when a share target takes files or images; else files
    // when an action declares files, else text.
    PluginExtensionKind effectiveExtensionKind() const;
};

Q_DECLARE_METATYPE(RequiredShortcut)
