#include "actions/SendKeyboardShortcutAction.h"

#include "access/AccessibilityManager.h"
#include "access/InjectedShortcutEventLedger.h"
#include "foundation/Localization.h"
#include "platform/KeyCodes.h"
#include "platform/KeyPoster.h"
#include "platform/Platform.h"
#include "settings/PreferencesManager.h"

namespace {
constexpr quint32 pauseBetweenEventsMicroseconds = 1000;
constexpr quint32 pauseBetweenTapsMicroseconds = 10000;

std::optional<quint64> relayModifierFlag(quint16 keyCode)
{
    switch (keyCode) {
    case 54:
    case 55: return KeyCodes::commandFlag;
    case 56:
    case 60: return KeyCodes::shiftFlag;
    case 57: return KeyCodes::capsLockFlag;
    case 58:
    case 61: return KeyCodes::optionFlag;
    case 59:
    case 62: return KeyCodes::controlFlag;
    default: return std::nullopt;
    }
}

QString withShortcut(const char* key, const ShortcutRecord& shortcut)
{
    return localized(key).replace(QStringLiteral("%@"), shortcut.displayString());
}
}  // namespace

std::optional<QList<KeyboardShortcutRelayKeyEvent>> KeyboardShortcutRelayKeyEvent::modifierOnlySequence(
    quint16 keyCode, quint64 modifierFlags, const std::optional<QList<quint16>>& modifierKeyCodes)
{
    const auto ownFlag = relayModifierFlag(keyCode);
    if (!ownFlag || !(modifierFlags & *ownFlag)) return std::nullopt;
    QList<quint16> kept;
    for (quint16 code : modifierKeyCodes.value_or(QList<quint16>{keyCode})) {
        const auto flag = relayModifierFlag(code);
        if (flag && (modifierFlags & *flag) && !kept.contains(code)) kept << code;
    }
    if (kept.isEmpty()) return std::nullopt;
    QList<KeyboardShortcutRelayKeyEvent> events;
    quint64 flags = 0;
    for (quint16 code : kept) {
        flags |= *relayModifierFlag(code);
        events << KeyboardShortcutRelayKeyEvent{code, true, flags};
    }
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        flags &= ~*relayModifierFlag(*it);
        events << KeyboardShortcutRelayKeyEvent{*it, false, flags};
    }
    return events;
}

std::optional<KeyboardShortcutRelayActionConfig> SendKeyboardShortcutAction::find(const QString& identifier)
{
    return KeyboardShortcutRelayActionConfig::find(identifier,
                                                   PreferencesManager::shared().keyboardShortcutRelayActions());
}

QString SendKeyboardShortcutAction::resolvedDisplayName(const std::optional<QString>& identifier,
                                                        const std::optional<KeyboardShortcutRelayActionConfig>& config)
{
    std::optional<KeyboardShortcutRelayActionConfig> record = config;
    if (!record && identifier) record = find(*identifier);
    if (record) {
        const QString name = record->displayName.trimmed();
        if (!name.isEmpty()) return name;
        if (record->outputShortcut) return withShortcut("Send %@", *record->outputShortcut);
    }
    return localized("Shortcut Action");
}

QString SendKeyboardShortcutAction::resolvedIconName(const KeyboardShortcutRelayActionConfig& config)
{
    const QString name = config.iconName.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("keyboard") : name;
}

QString SendKeyboardShortcutAction::actionDescription(const QString& identifier)
{
    const auto record = find(identifier);
    if (record && record->outputShortcut) return withShortcut("Simulate %@ in the active app", *record->outputShortcut);
    return localized("Simulate a configured keyboard shortcut in the active app");
}

BuiltInActionIconSource SendKeyboardShortcutAction::iconSource(
    const std::optional<QString>& identifier, const std::optional<KeyboardShortcutRelayActionConfig>& config)
{
    std::optional<KeyboardShortcutRelayActionConfig> record = config;
    if (!record && identifier) record = find(*identifier);
    if (!record) return {QStringLiteral("keyboard"), PluginIconType::sfSymbol, std::nullopt, std::nullopt};
    return {resolvedIconName(*record), record->iconType.value_or(PluginIconType::sfSymbol),
            record->iconLottieStillFrame, record->iconScale};
}

bool SendKeyboardShortcutAction::isPasteShortcut(const ShortcutRecord& shortcut)
{
    const quint64 flags = shortcut.modifierFlags;
    return shortcut.keyCode == 9 && (flags & KeyCodes::commandFlag) && !(flags & KeyCodes::controlFlag) &&
           !(flags & KeyCodes::capsLockFlag);
}

void SendKeyboardShortcutAction::sendOutputShortcut(const QString& identifier)
{
    const auto record = find(identifier);
    if (!record || !record->outputShortcut) return;
    const ShortcutRecord& shortcut = *record->outputShortcut;
    const int taps = shortcut.tapCount >= 2 ? 2 : 1;
    const quint64 flags = shortcut.modifierFlags & InjectedShortcutEventLedger::modifierMask;
    const auto sequence = KeyboardShortcutRelayKeyEvent::modifierOnlySequence(shortcut.keyCode, shortcut.modifierFlags,
                                                                              shortcut.modifierKeyCodes);
    QList<KeyEventSpec> events;
    for (int tap = 0; tap < taps; ++tap) {
        if (sequence) {
            for (const KeyboardShortcutRelayKeyEvent& event : *sequence)
                events << KeyEventSpec{event.keyCode, event.keyDown, event.flags, pauseBetweenEventsMicroseconds};
        } else {
            // The system's own monitors ignore the stroke; a modifier-only sequence is not recorded.
            InjectedShortcutEventLedger::record(shortcut.keyCode, flags);
            events << KeyEventSpec{shortcut.keyCode, true, flags, pauseBetweenEventsMicroseconds};
            events << KeyEventSpec{shortcut.keyCode, false, flags, pauseBetweenEventsMicroseconds};
        }
        events.last().pauseAfterPostingMicroseconds = tap + 1 < taps ? pauseBetweenTapsMicroseconds : 0;
    }
    // A Ctrl chord aimed at a terminal is refused by the poster: the relay does nothing there.
    if (KeyPoster* poster = Platform::current().keyPoster) poster->postKeyEvents(events);
}

QCoro::Task<void> SendKeyboardShortcutAction::perform(ActionContext)
{
    if (m_config.outputShortcut) sendOutputShortcut(m_config.actionIdentifier());
    co_return;
}

QCoro::Task<ActionAvailability> SendKeyboardShortcutAction::isAvailable(ActionContext context)
{
    bool available = AccessibilityManager::shared().isTrusted() && m_config.outputShortcut.has_value();
    if (available && isPasteShortcut(*m_config.outputShortcut)) available = context.canPaste;
    co_return ActionAvailability{available, false};
}
