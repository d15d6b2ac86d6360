#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "foundation/Json.h"
#include "plugins/model/PluginIconTypes.h"
#include "settings/ShortcutRecord.h"

// A user-made action that types a configured shortcut into the frontmost application.
struct KeyboardShortcutRelayActionConfig {
    static inline const QString baseIdentifier = QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut");
    static inline const QString identifierPrefix = QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.");

    QString id;
    QString displayName;
    std::optional<ShortcutRecord> outputShortcut;
    std::optional<QString> iconName;
    std::optional<PluginIconType> iconType;
    std::optional<PluginLottieStillFrame> iconLottieStillFrame;
    std::optional<double> iconScale;
    double createdAt = 0;

    bool operator==(const KeyboardShortcutRelayActionConfig&) const = default;

    // A new record: lower-case UUID id, empty name, created now.
    static KeyboardShortcutRelayActionConfig make();
    QString actionIdentifier() const;
    // (full action identifier, config id or none); none for a blank text.
    static std::optional<std::pair<QString, std::optional<QString>>> parseActionIdentifier(const QString& text);
    static std::optional<KeyboardShortcutRelayActionConfig> find(const QString& identifier,
                                                                 const QList<KeyboardShortcutRelayActionConfig>& list);
    static bool isRelayIdentifier(const QString& identifier)
    {
        return identifier == baseIdentifier || identifier.startsWith(identifierPrefix);
    }

    Json toJson() const;
    static std::optional<KeyboardShortcutRelayActionConfig> fromJson(const Json& json);
};
