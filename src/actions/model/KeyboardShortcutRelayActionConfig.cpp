#include "actions/model/KeyboardShortcutRelayActionConfig.h"

#include "actions/model/BuiltInActionIconCustomization.h"

#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using namespace JsonCoding;

KeyboardShortcutRelayActionConfig KeyboardShortcutRelayActionConfig::make()
{
    KeyboardShortcutRelayActionConfig c;
    c.id = Uuid::makeLower();
    c.createdAt = Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0;
    return c;
}

QString KeyboardShortcutRelayActionConfig::actionIdentifier() const
{
    const QString trimmed = SettingsNormalizers::trimmed(id);
    if (trimmed == baseIdentifier || trimmed.startsWith(identifierPrefix)) return trimmed;
    return identifierPrefix + trimmed;
}

std::optional<std::pair<QString, std::optional<QString>>> KeyboardShortcutRelayActionConfig::parseActionIdentifier(
    const QString& text)
{
    const QString trimmed = SettingsNormalizers::trimmed(text);
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed == baseIdentifier) return std::make_pair(baseIdentifier, std::optional<QString>());
    if (!trimmed.startsWith(identifierPrefix))
        return std::make_pair(identifierPrefix + trimmed, std::optional<QString>(trimmed));
    return std::make_pair(trimmed, std::optional<QString>(trimmed.mid(identifierPrefix.size())));
}

std::optional<KeyboardShortcutRelayActionConfig> KeyboardShortcutRelayActionConfig::find(
    const QString& identifier, const QList<KeyboardShortcutRelayActionConfig>& list)
{
    const auto parsed = parseActionIdentifier(identifier);
    if (!parsed) return std::nullopt;
    for (const auto& config : list)
        if (config.actionIdentifier() == parsed->first || config.id == parsed->first ||
            (parsed->second && config.id == *parsed->second))
            return config;
    return std::nullopt;
}

Json KeyboardShortcutRelayActionConfig::toJson() const
{
    Json json{{"id", id}, {"displayName", displayName}, {"createdAt", createdAt}};
    if (outputShortcut) json["outputShortcut"] = outputShortcut->toJson();
    BuiltInActionIconCustomization{iconName, iconType, iconLottieStillFrame, iconScale}.encodeFields(json);
    return json;
}

std::optional<KeyboardShortcutRelayActionConfig> KeyboardShortcutRelayActionConfig::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        KeyboardShortcutRelayActionConfig c;
        c.id = require<QString>(json, "id");
        c.displayName = require<QString>(json, "displayName");
        c.createdAt = require<double>(json, "createdAt");
        if (const Json* shortcut = JsonCoding::find(json, {"outputShortcut"})) {
            c.outputShortcut = ShortcutRecord::fromJson(*shortcut);
            if (!c.outputShortcut) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("outputShortcut"));
        }
        const auto icon = BuiltInActionIconCustomization::decodeFields(json);
        c.iconName = icon.iconName;
        c.iconType = icon.iconType;
        c.iconLottieStillFrame = icon.iconLottieStillFrame;
        c.iconScale = icon.iconScale;
        return c;
    });
}
