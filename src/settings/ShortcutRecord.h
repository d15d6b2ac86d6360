#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "foundation/Json.h"

// One recorded key combination, modifier-only press, ordered modifier chord or double tap.
// Key codes are the Mac virtual key codes; the platform layer maps X keys onto them.
struct ShortcutRecord {
    // Modifier flag bits as the recorded flags carry them.
    static constexpr quint64 capsLockFlag = 0x10000;
    static constexpr quint64 shiftFlag = 0x20000;
    static constexpr quint64 controlFlag = 0x40000;
    static constexpr quint64 optionFlag = 0x80000;
    static constexpr quint64 commandFlag = 0x100000;
    // Mask under which shortcuts are stored and matched, and the one without Caps Lock.
    static constexpr quint64 allModifiersMask = 0x1F0000;
    static constexpr quint64 modifierOnlyMask = 0x1E0000;

    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    std::optional<QList<quint16>> modifierKeyCodes;
    bool strictModifierOrder = false;
    int tapCount = 1;

    ShortcutRecord() = default;
    // Normalises the key code list (no empty list, no duplicates) and the tap count (1 or 2).
    ShortcutRecord(quint16 keyCode, quint64 modifierFlags,
                   std::optional<QList<quint16>> modifierKeyCodes = std::nullopt, bool strictModifierOrder = false,
                   int tapCount = 1);

    bool operator==(const ShortcutRecord&) const = default;

    QString displayString() const;
    ShortcutRecord withTapCount(int tapCount) const;

    // The stored/registered form: flags masked, a plain key rejected when a modifier is required,
    // strict order derived from the record itself.
    static std::optional<ShortcutRecord> normalized(const std::optional<ShortcutRecord>& record,
                                                    quint64 modifierMask = allModifiersMask,
                                                    bool requiresModifier = true);
    // A clean modifier-only gesture, or none.
    static std::optional<ShortcutRecord> normalizedModifierOnly(const std::optional<ShortcutRecord>& record);

    // JSON object with the keys "keyCode", "modifierFlags", "modifierKeyCodes" (when present),
    // "strictModifierOrder" and "tapCount" (only when 2).
    Json toJson() const;
    // None when a required key is missing or a present key has the wrong type.
    static std::optional<ShortcutRecord> fromJson(const Json& json);
    QByteArray encoded() const;
    static std::optional<ShortcutRecord> decode(const QByteArray& data);

    static bool isModifierKeyCode(quint16 code) { return code >= 54 && code <= 62; }

    // "k<key>.m<flags>.c<codes joined by _ | none>.s<1|0>.t<taps>".
    QString identityKey() const;
    // The same physical input (the tap count is not compared): equal flags under 0x1F0000; a lone
    // modifier shortcut against a key shortcut matches when its keys are covered side-aware; other
    // key codes must be equal; recorded modifier keys, when both have them, equal in order when both
    // are strict, else as sorted lists.
    bool matchesPhysicalInput(const ShortcutRecord& other) const;
};

size_t qHash(const ShortcutRecord& record, size_t seed = 0) noexcept;

template <>
struct std::hash<ShortcutRecord> {
    size_t operator()(const ShortcutRecord& r) const noexcept { return qHash(r); }
};

// Whether every modifier key of a shortcut (its recorded keys, or its key code alone) is covered by
// another shortcut: by its recorded keys when it has them (sides respected), else by its flags.
bool modifierKeysAreCovered(quint16 keyCode, const std::optional<QList<quint16>>& recordedKeys, quint64 otherFlags,
                            const std::optional<QList<quint16>>& otherRecordedKeys);

// The modifier flag of a modifier key (54...62), or none for any other key.
std::optional<quint64> modifierFlagForKeyCode(quint16 keyCode);
// The side-specific label of a modifier key ("Ctrl(L)", "Alt(R)", "Caps Lock"), none for other keys.
std::optional<QString> modifierSideLabel(quint16 keyCode);
// A modifier flag's key name as this desktop shows it (Command is Ctrl, Option Alt, Control Super).
QString modifierKeyName(quint64 flag);
// The held modifiers of flags in this desktop's order, "+"-joined ("Super+Ctrl+Alt+Shift"); empty
// without any.
QString modifierFlagsDisplayText(quint64 flags);
// " ×2" appended for a double tap; the text unchanged otherwise.
QString appendingTapCountSuffix(const QString& text, int tapCount);
// The display name of a key ("A", "Return", "F5", "Space", "Key 10").
QString shortcutKeyName(quint16 keyCode);
// 55, 54, 58, 61, 56, 60, 59, 62, 57: both Commands, Options, Shifts, Controls, then Caps Lock.
const QList<quint16>& allModifierKeyCodes();

// Keeps the side-specific modifier keys that are held, in press order, across one
// modifier-change event. isKeyDown asks the system whether a key is physically down.
QList<quint16> reconcileHeldModifierKeyCodes(const QList<quint16>& held, quint16 eventKeyCode, quint64 currentFlags,
                                             const std::function<bool(quint16)>& isKeyDown);
