#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QMetaType>

#include <optional>

#include "core/PluginManifest.h"
#include "core/TranslatableString.h"
#include "foundation/Json.h"
#include "plugins/model/PluginManifestCoding.h"
#include "plugins/model/PluginAIConfiguration.h"
#include "plugins/model/PluginAction.h"
#include "plugins/model/PluginConfigurationItem.h"
#include "plugins/model/PluginIconTypes.h"
#include "plugins/model/PluginPermission.h"
#include "plugins/model/PluginShareTarget.h"

// A Shortcut of the user's library that a plug-in needs.
struct RequiredShortcut {
    QString name;
    std::optional<QString> icloudLink;
    QString description;
    bool operator==(const RequiredShortcut&) const = default;

    Json toJson() const;
    static RequiredShortcut fromJson(const Json& json, const QStringList& path = {});
};

// The plug-in's HTML interface: the path of its main page inside the package.
struct PluginUI {
    QString main;
    bool operator==(const PluginUI&) const = default;

    Json toJson() const;
    static PluginUI fromJson(const Json& json, const QStringList& path = {});
};

// The declared network hosts; the same record as the core module's.
using PluginNetworkDomainDeclaration = QuivyxCore::PluginNetworkDomainDeclaration;
using PluginNetworkPolicy = QuivyxCore::PluginNetworkPolicy;

// The description of a plug-in (its manifest.json). Decoding is strict: one bad value fails the
// whole document; optional keys that are missing or null stay absent.
struct PluginManifest {
    QString identifier;
    QuivyxCore::TranslatableString name;
    QString author;
    QuivyxCore::TranslatableString description;
    QString version;
    QList<PluginAction> actions;
    std::optional<QList<PluginPermission>> permissions;
    std::optional<QList<PluginConfigurationItem>> configuration;
    std::optional<QList<RequiredShortcut>> requiredShortcuts;
    std::optional<QString> icon;
    std::optional<PluginIconType> iconType;
    std::optional<PluginLottieStillFrame> iconLottieStillFrame;
    std::optional<double> iconScale;
    std::optional<PluginUI> ui;
    std::optional<PluginExtensionKind> extensionKind;
    std::optional<QList<PluginShareTarget>> shareTargets;
    std::optional<PluginNetworkPolicy> network;
    std::optional<PluginAIConfiguration> ai;

    bool operator==(const PluginManifest&) const = default;

    // The manifest's own kind; else files when a share target takes files or images, when it may
    // read or write local files, or when a setting picks a folder or maps file extensions; else text.
    PluginExtensionKind effectiveExtensionKind() const;
    // The manifest's configuration for the use case, else the first action's that has it.
    std::optional<PluginAIConfiguration> aiConfiguration(PluginAIUseCase useCase) const;
    bool hasPermission(PluginPermission permission) const;
    // What a new plug-in may be called: reverse-domain labels of ASCII letters, digits, "-" and
    // "_" joined by "." (no leading dot, no empty label). Folders, secrets, settings and the
    // installed package's name are keyed by the identifier.
    static bool isSafeIdentifier(const QString& identifier);
    // What an installed plug-in keeps loading under: one path component (not empty, "." or "..",
    // without "/", ":" or NUL). Its stored data is keyed by it, so older names stay loadable.
    static bool isLoadableIdentifier(const QString& identifier);

    Json toJson() const;
    // Throws DecodingError; the first failure wins.
    static PluginManifest fromJson(const Json& json);
    // Parses manifest.json bytes; malformed JSON throws DecodingError too.
    static PluginManifest fromJsonData(const QByteArray& data);
};

Q_DECLARE_METATYPE(RequiredShortcut)
