#pragma once

#include "core/ActionInputKind.h"
#include "core/EnumText.h"
#include "core/PluginAIConfiguration.h"
#include "core/PluginConfigurationItem.h"
#include "core/PluginPermission.h"
#include "core/TranslatableString.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>

namespace QuivyxCore {

// The core module's model of a plug-in's manifest.json. Every record decodes strictly: a
// required field that is missing, null or mistyped fails the whole document; absent optional
// fields stay absent and are left out on encoding.

struct ActionRules {
    std::optional<QString> regex;

    Json toJson() const;
    static ActionRules fromJson(const Json& json, const QString& path = {});
};

struct RequiredShortcut {
    QString name;
    std::optional<QString> icloudLink;
    QString description;

    Json toJson() const;
    static RequiredShortcut fromJson(const Json& json, const QString& path = {});
};

struct PluginUI {
    QString main;

    Json toJson() const;
    static PluginUI fromJson(const Json& json, const QString& path = {});
};

struct PluginNetworkDomainDeclaration {
    QString host;
    std::optional<TranslatableString> purpose;
    std::optional<QStringList> data;
    std::optional<QString> usesCredential;

    Json toJson() const;
    static PluginNetworkDomainDeclaration fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const PluginNetworkDomainDeclaration&, const PluginNetworkDomainDeclaration&) = default;
};
size_t qHash(const PluginNetworkDomainDeclaration& declaration, size_t seed = 0);

struct PluginNetworkPolicy {
    std::optional<QList<PluginNetworkDomainDeclaration>> domains;

    Json toJson() const;
    static PluginNetworkPolicy fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const PluginNetworkPolicy&, const PluginNetworkPolicy&) = default;
};
size_t qHash(const PluginNetworkPolicy& policy, size_t seed = 0);

struct PluginManifest;

struct PluginAction {
    TranslatableString title;
    std::optional<QString> icon;
    std::optional<TranslatableString> description;
    std::optional<QString> script;
    std::optional<QString> appleScriptFile;
    std::optional<QString> shellScriptFile;
    std::optional<QString> requiredShortcut;
    std::optional<ActionRules> rules;
    std::optional<PluginAIConfiguration> ai;
    std::optional<std::set<ActionInputKind>> inputScopes;
    std::optional<QString> extensionKind;

    // The action's own AI configuration, else the manifest's, else none.
    std::optional<PluginAIConfiguration> resolvedAIConfiguration(const PluginManifest& manifest) const;

    Json toJson() const;
    static PluginAction fromJson(const Json& json, const QString& path = {});
};

struct PluginManifest {
    enum class IconType { sfSymbol, file, text, iconify, data };

    QString identifier;
    TranslatableString name;
    QString author;
    TranslatableString description;
    QString version;
    QList<PluginAction> actions;
    std::optional<QList<PluginPermission>> permissions;
    std::optional<QList<PluginConfigurationItem>> configuration;
    std::optional<QList<RequiredShortcut>> requiredShortcuts;
    std::optional<QString> icon;
    std::optional<IconType> iconType;
    std::optional<PluginUI> ui;
    std::optional<PluginNetworkPolicy> network;
    std::optional<PluginAIConfiguration> ai;

    // The configuration that names `key` (manifest first, then actions in order); without a
    // match the manifest's own, else the first action's, else none.
    std::optional<PluginAIConfiguration> aiConfigurationForKey(const QString& key) const;

    Json toJson() const;
    static PluginManifest fromJson(const Json& json, const QString& path = {});
    // Parses and decodes manifest.json bytes; malformed JSON throws DecodingError too.
    static PluginManifest fromJsonData(const QByteArray& data);
};

template <>
struct EnumTexts<PluginManifest::IconType> {
    static constexpr std::array<std::pair<PluginManifest::IconType, const char*>, 5> items{{
        {PluginManifest::IconType::sfSymbol, "sfSymbol"},
        {PluginManifest::IconType::file, "file"},
        {PluginManifest::IconType::text, "text"},
        {PluginManifest::IconType::iconify, "iconify"},
        {PluginManifest::IconType::data, "data"},
    }};
};

// Plug-in kinds; the module assigns none by itself.
enum class PluginType { js, appleScriptShortcut, pureAppleScript, shellScript };

template <>
struct EnumTexts<PluginType> {
    static constexpr std::array<std::pair<PluginType, const char*>, 4> items{{
        {PluginType::js, "js"},
        {PluginType::appleScriptShortcut, "appleScriptShortcut"},
        {PluginType::pureAppleScript, "pureAppleScript"},
        {PluginType::shellScript, "shellScript"},
    }};
};

enum class PluginCategory { basic, advanced };

// Script interfaces whose use makes a plug-in advanced.
namespace AdvancedAPIs {
const QStringList& names();
}

}  // namespace QuivyxCore
