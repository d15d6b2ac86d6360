#include "settings/ShortcutRecord.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

#include "foundation/Localization.h"
#include "settings/SettingsStrings.h"

namespace {

std::optional<QList<quint16>> normalizedKeyCodes(const std::optional<QList<quint16>>& codes)
{
    if (!codes || codes->isEmpty()) return std::nullopt;
    QList<quint16> unique;
    for (quint16 code : *codes)
        if (!unique.contains(code)) unique.append(code);
    return unique;
}

int normalizedTapCount(int tapCount)
{
    return tapCount < 2 ? 1 : 2;
}

// Family flag of the side-specific modifier keys; Caps Lock and other keys have none.
quint64 familyFlag(quint16 code)
{
    switch (code) {
    case 54:
    case 55: return ShortcutRecord::commandFlag;
    case 56:
    case 60: return ShortcutRecord::shiftFlag;
    case 58:
    case 61: return ShortcutRecord::optionFlag;
    case 59:
    case 62: return ShortcutRecord::controlFlag;
    default: return 0;
    }
}

QString sideSymbol(quint16 code)
{
    return modifierSideLabel(code).value_or(QString());
}

const QHash<quint16, QString>& keyNameTable()
{
    static const QHash<quint16, QString> table = {
        // Letters
        {0, "A"},
        {1, "S"},
        {2, "D"},
        {3, "F"},
        {4, "H"},
        {5, "G"},
        {6, "Z"},
        {7, "X"},
        {8, "C"},
        {9, "V"},
        {11, "B"},
        {12, "Q"},
        {13, "W"},
        {14, "E"},
        {15, "R"},
        {16, "Y"},
        {17, "T"},
        {31, "O"},
        {32, "U"},
        {34, "I"},
        {35, "P"},
        {37, "L"},
        {38, "J"},
        {40, "K"},
        {45, "N"},
        {46, "M"},
        // Digit row
        {18, "1"},
        {19, "2"},
        {20, "3"},
        {21, "4"},
        {23, "5"},
        {22, "6"},
        {26, "7"},
        {28, "8"},
        {25, "9"},
        {29, "0"},
        // Punctuation
        {24, "="},
        {27, "-"},
        {30, "]"},
        {33, "["},
        {39, "'"},
        {41, ";"},
        {42, "\\"},
        {43, ","},
        {44, "/"},
        {47, "."},
        {50, "`"},
        // Editing and navigation
        {36, "Return"},
        {48, "Tab"},
        {51, "Backspace"},
        {53, "Esc"},
        {115, "Home"},
        {116, "PgUp"},
        {117, "Del"},
        {119, "End"},
        {121, "PgDown"},
        {123, "Left"},
        {124, "Right"},
        {125, "Down"},
        {126, "Up"},
        // Keypad
        {65, "."},
        {67, "*"},
        {69, "+"},
        {75, "/"},
        {76, "Enter"},
        {78, "-"},
        {81, "="},
        {82, "0"},
        {83, "1"},
        {84, "2"},
        {85, "3"},
        {86, "4"},
        {87, "5"},
        {88, "6"},
        {89, "7"},
        {91, "8"},
        {92, "9"},
        // Function keys
        {122, "F1"},
        {120, "F2"},
        {99, "F3"},
        {118, "F4"},
        {96, "F5"},
        {97, "F6"},
        {98, "F7"},
        {100, "F8"},
        {101, "F9"},
        {109, "F10"},
        {103, "F11"},
        {111, "F12"},
        {105, "F13"},
        {107, "F14"},
        {113, "F15"},
        {106, "F16"},
        {64, "F17"},
        {79, "F18"},
        {80, "F19"},
        {90, "F20"},
    };
    return table;
}

// An integer of the JSON document within [lo, hi]; integral doubles are accepted as numbers.
template <typename T>
std::optional<T> integerValue(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0 && std::numeric_limits<T>::is_signed == false) return std::nullopt;
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            return std::nullopt;
        return static_cast<T>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d > static_cast<double>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(d);
    }
    return std::nullopt;
}

}  // namespace

ShortcutRecord::ShortcutRecord(quint16 keyCode, quint64 modifierFlags, std::optional<QList<quint16>> modifierKeyCodes,
                               bool strictModifierOrder, int tapCount)
    : keyCode(keyCode),
      modifierFlags(modifierFlags),
      modifierKeyCodes(normalizedKeyCodes(modifierKeyCodes)),
      strictModifierOrder(strictModifierOrder),
      tapCount(normalizedTapCount(tapCount))
{}

ShortcutRecord ShortcutRecord::withTapCount(int count) const
{
    return ShortcutRecord(keyCode, modifierFlags, modifierKeyCodes, strictModifierOrder, count);
}

std::optional<ShortcutRecord> ShortcutRecord::normalized(const std::optional<ShortcutRecord>& record,
                                                         quint64 modifierMask, bool requiresModifier)
{
    if (!record) return std::nullopt;
    const quint64 flags = record->modifierFlags & modifierMask;
    if (requiresModifier && flags == 0) return std::nullopt;
    const bool hasList = record->modifierKeyCodes && !record->modifierKeyCodes->isEmpty();
    const bool strict = isModifierKeyCode(record->keyCode) || hasList;
    return ShortcutRecord(record->keyCode, flags, record->modifierKeyCodes, strict, record->tapCount);
}

std::optional<ShortcutRecord> ShortcutRecord::normalizedModifierOnly(const std::optional<ShortcutRecord>& record)
{
    if (!record) return std::nullopt;
    const quint64 flags = record->modifierFlags & modifierOnlyMask;
    if (flags == 0) return std::nullopt;

    QList<quint16> codes;
    for (quint16 code : record->modifierKeyCodes.value_or(QList<quint16>{})) {
        const quint64 family = familyFlag(code);
        if (family != 0 && (record->modifierFlags & family) && !codes.contains(code)) codes.append(code);
    }
    if (codes.isEmpty()) {
        const quint64 family = familyFlag(record->keyCode);
        if (family != 0 && (record->modifierFlags & family)) codes.append(record->keyCode);
    }

    ShortcutRecord result;
    if (!codes.isEmpty()) {
        result.keyCode = codes.first();
        result.modifierKeyCodes = codes;
    } else if (flags & controlFlag) {
        result.keyCode = 59;
    } else if (flags & optionFlag) {
        result.keyCode = 58;
    } else if (flags & shiftFlag) {
        result.keyCode = 56;
    } else {
        result.keyCode = 55;
    }
    result.modifierFlags = flags;
    result.strictModifierOrder = false;
    result.tapCount = 1;
    return result;
}

QString ShortcutRecord::displayString() const
{
    // As this desktop writes shortcuts: names joined by "+", no spaces ("Ctrl+Alt+K", "Ctrl(L)+B").
    QStringList parts;
    if (modifierKeyCodes && !modifierKeyCodes->isEmpty()) {
        for (quint16 code : *modifierKeyCodes)
            if (isModifierKeyCode(code)) parts.append(sideSymbol(code));
        if (isModifierKeyCode(keyCode)) {
            if (!modifierKeyCodes->contains(keyCode)) parts.append(sideSymbol(keyCode));
        } else {
            parts.append(shortcutKeyName(keyCode));
        }
    } else if (isModifierKeyCode(keyCode)) {
        parts.append(sideSymbol(keyCode));
    } else {
        const QString modifiers = modifierFlagsDisplayText(modifierFlags);
        if (!modifiers.isEmpty()) parts.append(modifiers);
        parts.append(shortcutKeyName(keyCode));
    }
    return appendingTapCountSuffix(parts.join(u'+'), tapCount);
}

Json ShortcutRecord::toJson() const
{
    Json json = Json::object();
    json["keyCode"] = keyCode;
    json["modifierFlags"] = modifierFlags;
    if (modifierKeyCodes) {
        Json list = Json::array();
        for (quint16 code : *modifierKeyCodes) list.push_back(code);
        json["modifierKeyCodes"] = list;
    }
    json["strictModifierOrder"] = strictModifierOrder;
    if (tapCount == 2) json["tapCount"] = tapCount;
    return json;
}

std::optional<ShortcutRecord> ShortcutRecord::fromJson(const Json& json)
{
    if (!json.is_object()) return std::nullopt;
    const auto keyIt = json.find("keyCode");
    const auto flagsIt = json.find("modifierFlags");
    if (keyIt == json.end() || flagsIt == json.end()) return std::nullopt;
    const auto key = integerValue<quint16>(*keyIt);
    const auto flags = integerValue<quint64>(*flagsIt);
    if (!key || !flags) return std::nullopt;

    std::optional<QList<quint16>> codes;
    if (const auto it = json.find("modifierKeyCodes"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        QList<quint16> list;
        for (const Json& element : *it) {
            const auto code = integerValue<quint16>(element);
            if (!code) return std::nullopt;
            list.append(*code);
        }
        codes = list;
    }
    bool strict = false;
    if (const auto it = json.find("strictModifierOrder"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        strict = it->get<bool>();
    }
    int taps = 1;
    if (const auto it = json.find("tapCount"); it != json.end() && !it->is_null()) {
        const auto value = integerValue<qint64>(*it);
        if (!value) return std::nullopt;
        taps = *value < 2 ? 1 : 2;
    }
    return ShortcutRecord(*key, *flags, codes, strict, taps);
}

QByteArray ShortcutRecord::encoded() const
{
    return QByteArray::fromStdString(toJson().dump());
}

std::optional<ShortcutRecord> ShortcutRecord::decode(const QByteArray& data)
{
    const Json json = Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return fromJson(json);
}

size_t qHash(const ShortcutRecord& r, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, r.keyCode);
    seed = combine(seed, r.modifierFlags);
    seed = combine(seed, r.modifierKeyCodes.has_value());
    if (r.modifierKeyCodes)
        for (quint16 code : *r.modifierKeyCodes) seed = combine(seed, code);
    seed = combine(seed, r.strictModifierOrder);
    seed = combine(seed, r.tapCount);
    return seed;
}

std::optional<quint64> modifierFlagForKeyCode(quint16 keyCode)
{
    if (keyCode == 57) return ShortcutRecord::capsLockFlag;
    const quint64 flag = familyFlag(keyCode);
    if (flag == 0) return std::nullopt;
    return flag;
}

QString shortcutKeyName(quint16 keyCode)
{
    if (keyCode == 49) return localized("Space");
    switch (keyCode) {
    case 57: return localized("Caps Lock");
    case 71: return localized("Clear");
    case 114: return localized("Help");
    default: break;
    }
    const auto& table = keyNameTable();
    if (const auto it = table.constFind(keyCode); it != table.constEnd()) return *it;
    return localized("Key %d").replace(QStringLiteral("%d"), QString::number(keyCode));
}

const QList<quint16>& allModifierKeyCodes()
{
    static const QList<quint16> codes = {55, 54, 58, 61, 56, 60, 59, 62, 57};
    return codes;
}

QList<quint16> reconcileHeldModifierKeyCodes(const QList<quint16>& held, quint16 eventKey, quint64 currentFlags,
                                             const std::function<bool(quint16)>& isKeyDown)
{
    if (!ShortcutRecord::isModifierKeyCode(eventKey)) return held;
    if (eventKey == 57) {
        QList<quint16> result = held;
        result.removeAll(57);
        return result;
    }
    const quint64 family = familyFlag(eventKey);

    QList<quint16> down;
    for (qsizetype i = 0; i < 8; ++i) {
        const quint16 code = allModifierKeyCodes().at(i);
        if ((currentFlags & familyFlag(code)) && isKeyDown && isKeyDown(code)) down.append(code);
    }

    QList<quint16> stillHeld;
    for (quint16 code : held) {
        const quint64 f = familyFlag(code);
        if (f != 0 && (currentFlags & f)) stillHeld.append(code);
    }

    QList<quint16> kept;
    for (quint16 code : stillHeld)
        if (code == eventKey || familyFlag(code) != family || down.contains(code)) kept.append(code);

    if (!(currentFlags & family)) {
        kept.removeAll(eventKey);
    } else {
        bool sibling = false;
        for (quint16 code : stillHeld)
            if (code != eventKey && familyFlag(code) == family) sibling = true;
        if (stillHeld.contains(eventKey)) {
            if (sibling) kept.removeAll(eventKey);
        } else if (!kept.contains(eventKey)) {
            kept.append(eventKey);
        }
        for (quint16 code : down) {
            if (kept.contains(code) || familyFlag(code) == family) continue;
            bool familyPresent = false;
            for (quint16 k : kept)
                if (familyFlag(k) == familyFlag(code)) familyPresent = true;
            if (!familyPresent) kept.append(code);
        }
    }

    QList<quint16> result;
    for (quint16 code : kept)
        if (!result.contains(code)) result.append(code);
    return result;
}

QString modifierKeyName(quint64 flag)
{
    // The key table: Ctrl is Command, Alt is Option, Super is Control.
    switch (flag) {
    case ShortcutRecord::controlFlag: return QStringLiteral("Super");
    case ShortcutRecord::commandFlag: return QStringLiteral("Ctrl");
    case ShortcutRecord::optionFlag: return QStringLiteral("Alt");
    case ShortcutRecord::shiftFlag: return QStringLiteral("Shift");
    case ShortcutRecord::capsLockFlag: return localized("Caps Lock");
    default: return QString();
    }
}

QString modifierFlagsDisplayText(quint64 flags)
{
    QStringList names;
    for (const quint64 flag : {ShortcutRecord::controlFlag, ShortcutRecord::commandFlag, ShortcutRecord::optionFlag,
                               ShortcutRecord::shiftFlag})
        if (flags & flag) names.append(modifierKeyName(flag));
    return names.join(u'+');
}

std::optional<QString> modifierSideLabel(quint16 keyCode)
{
    SettingsStrings::ensureRegistered();
    if (keyCode == 57) return modifierKeyName(ShortcutRecord::capsLockFlag);
    const auto flag = modifierFlagForKeyCode(keyCode);
    if (!flag) return std::nullopt;
    const bool right = keyCode == 54 || keyCode == 60 || keyCode == 61 || keyCode == 62;
    return modifierKeyName(*flag) + u'(' + localized(right ? "ModifierSideShortRight" : "ModifierSideShortLeft") +
           u')';
}

QString appendingTapCountSuffix(const QString& text, int tapCount)
{
    if (tapCount < 2) return text;
    return text + QStringLiteral(" ×2");
}

QString ShortcutRecord::identityKey() const
{
    // An unrecorded list is "none"; a recorded but empty one is written as nothing.
    QString codes = QStringLiteral("none");
    if (modifierKeyCodes) {
        QStringList list;
        for (quint16 code : *modifierKeyCodes) list << QString::number(code);
        codes = list.join(u'_');
    }
    return QStringLiteral("k%1.m%2.c%3.s%4.t%5")
        .arg(keyCode)
        .arg(modifierFlags)
        .arg(codes, strictModifierOrder ? QStringLiteral("1") : QStringLiteral("0"))
        .arg(tapCount);
}

bool modifierKeysAreCovered(quint16 keyCode, const std::optional<QList<quint16>>& recordedKeys, quint64 otherFlags,
                            const std::optional<QList<quint16>>& otherRecordedKeys)
{
    const bool otherRecords = otherRecordedKeys && !otherRecordedKeys->isEmpty();
    const QList<quint16> keys = recordedKeys && !recordedKeys->isEmpty() ? *recordedKeys : QList<quint16>{keyCode};
    for (quint16 key : keys) {
        if (otherRecords) {
            if (!otherRecordedKeys->contains(key)) return false;
            continue;
        }
        const auto flag = modifierFlagForKeyCode(key);
        if (!flag || !(otherFlags & ShortcutRecord::allModifiersMask & *flag)) return false;
    }
    return true;
}

bool ShortcutRecord::matchesPhysicalInput(const ShortcutRecord& other) const
{
    if ((modifierFlags & allModifiersMask) != (other.modifierFlags & allModifiersMask)) return false;
    const bool mineIsModifier = isModifierKeyCode(keyCode);
    const bool theirsIsModifier = isModifierKeyCode(other.keyCode);
    // A modifier-only shortcut against a key shortcut: side-aware coverage of the modifier keys.
    if (mineIsModifier && !theirsIsModifier)
        return modifierKeysAreCovered(keyCode, modifierKeyCodes, other.modifierFlags, other.modifierKeyCodes);
    if (theirsIsModifier && !mineIsModifier)
        return modifierKeysAreCovered(other.keyCode, other.modifierKeyCodes, modifierFlags, modifierKeyCodes);
    if (!mineIsModifier && keyCode != other.keyCode) return false;
    const bool bothRecord = modifierKeyCodes && !modifierKeyCodes->isEmpty() && other.modifierKeyCodes &&
                            !other.modifierKeyCodes->isEmpty();
    if (!bothRecord) return true;
    if (strictModifierOrder && other.strictModifierOrder) return *modifierKeyCodes == *other.modifierKeyCodes;
    QList<quint16> mine = *modifierKeyCodes, theirs = *other.modifierKeyCodes;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return mine == theirs;
}
