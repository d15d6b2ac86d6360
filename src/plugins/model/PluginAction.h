#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/TranslatableString.h"
#include "foundation/Json.h"
#include "plugins/model/PluginAIConfiguration.h"
#include "plugins/model/PluginExtensionKind.h"

// When a plug-in action is offered: a pattern the selected text must match.
struct PluginActionRules {
    std::optional<QString> regex;
    bool operator==(const PluginActionRules&) const = default;

    Json toJson() const;
    static PluginActionRules fromJson(const Json& json, const QString& path = {});
};

// One action of a plug-in's manifest, as the action engine and the plug-in actions read it.
struct PluginAction {
    QuivyxCore::TranslatableString title;
    std::optional<QString> icon;
    std::optional<QuivyxCore::TranslatableString> description;
    std::optional<QString> script;
    std::optional<QString> appleScriptFile;
    std::optional<QString> shellScriptFile;
    std::optional<QString> requiredShortcut;
    std::optional<PluginActionRules> rules;
    std::optional<QStringList> supportedFileExtensions;
    std::optional<PluginExtensionKind> extensionKind;
    std::optional<PluginAIConfiguration> ai;

    bool operator==(const PluginAction&) const = default;

    // The English title ("en"), else the first stored translation, else empty: the part of the
    // action identifier after the manifest identifier.
    QString englishTitle() const;

    Json toJson() const;
    // Only "title" is required; one failing key fails the whole manifest.
    static PluginAction fromJson(const Json& json, const QString& path = {});
};
