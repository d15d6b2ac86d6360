#pragma once

#include <QList>

#include "actions/ActionContentKinds.h"
#include "actions/QuivyxAction.h"
#include "actions/model/KeyboardShortcutRelayActionConfig.h"

// One synthetic key event of a relay.
struct KeyboardShortcutRelayKeyEvent {
    quint16 keyCode = 0;
    bool keyDown = true;
    quint64 flags = 0;
    bool operator==(const KeyboardShortcutRelayKeyEvent&) const = default;

    // The presses and releases that type a modifier-only shortcut, or none when it is not one.
    static std::optional<QList<KeyboardShortcutRelayKeyEvent>> modifierOnlySequence(
        quint16 keyCode, quint64 modifierFlags, const std::optional<QList<quint16>>& modifierKeyCodes);
};

// A user-made action that types a configured shortcut into the frontmost application. Its title
// and icon come from the copy of the record it was built with; its description and posting look
// the stored record up again.
class SendKeyboardShortcutAction : public QuivyxAction {
public:
    explicit SendKeyboardShortcutAction(KeyboardShortcutRelayActionConfig config) : m_config(std::move(config)) {}
    const KeyboardShortcutRelayActionConfig& config() const { return m_config; }

    QString identifier() const override { return m_config.actionIdentifier(); }
    QString title() const override { return resolvedDisplayName(std::nullopt, m_config); }
    std::optional<QString> iconName() const override { return resolvedIconName(m_config); }
    QString actionDescription() const override { return actionDescription(m_config.actionIdentifier()); }
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;

    // The stored record an identifier names (the stored list, read now).
    static std::optional<KeyboardShortcutRelayActionConfig> find(const QString& identifier);
    static QString resolvedDisplayName(const std::optional<QString>& identifier,
                                       const std::optional<KeyboardShortcutRelayActionConfig>& config);
    static QString resolvedIconName(const KeyboardShortcutRelayActionConfig& config);
    static QString actionDescription(const QString& identifier);
    static BuiltInActionIconSource iconSource(const std::optional<QString>& identifier,
                                              const std::optional<KeyboardShortcutRelayActionConfig>& config);
    // Posts the stored record's shortcut (one or two taps), or nothing.
    static void sendOutputShortcut(const QString& identifier);
    // Command-V with neither Control nor Caps Lock: offered only where the context can paste.
    static bool isPasteShortcut(const ShortcutRecord& shortcut);

private:
    KeyboardShortcutRelayActionConfig m_config;
};
