#include "clipboard/model/CombinedPasteRecords.h"

#include <QHash>

#include <algorithm>

#include "clipboard/model/DirectCombinedPasteShortcut.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"
#include "settings/SettingsStrings.h"

using namespace JsonCoding;
using RecordCoding::enumIfPresent;
using RecordCoding::requireEnum;
using RecordCoding::text;
using Mode = ClipboardPasteActionTriggerMode;

namespace {

QString identifierOrNew(const QString& id)
{
    // An identity is referenced elsewhere as written; only a blank one is replaced.
    return SettingsNormalizers::trimmed(id).isEmpty() ? Uuid::make() : id;
}

qint64 clamp(qint64 value, qint64 lo, qint64 hi)
{
    return std::clamp(value, lo, hi);
}

double nowSeconds()
{
    return Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0;
}

void sortActions(QList<ClipboardHistoryCombinedPasteAction>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return SettingsNormalizers::localizedCaseInsensitiveCompare(a.id, b.id) < 0;
    });
}

}  // namespace

namespace CombinedPasteDisplay {

QString displayName(ClipboardHistoryCombinedPasteFormat format)
{
    using F = ClipboardHistoryCombinedPasteFormat;
    switch (format) {
    case F::none: return localized("Inline");
    case F::newline: return localized("New Lines");
    case F::comma: return localized("Comma");
    case F::semicolon: return localized("Semicolon");
    case F::bulletList: return localized("Bullet List");
    case F::numberedList: return localized("Numbered List");
    case F::excelRow: return localized("Excel Row");
    case F::excelColumn: return localized("Excel Column");
    case F::csvRow: return localized("CSV Row");
    case F::markdownRow: return localized("Markdown Row");
    case F::markdownTable: return localized("Markdown Table");
    }
    return {};
}

QString displayName(ClipboardHistoryCombinedPasteOrder order)
{
    SettingsStrings::ensureRegistered();
    return order == ClipboardHistoryCombinedPasteOrder::forward ? localized("Copy Time: Oldest First")
                                                                : localized("Copy Time: Newest First");
}

QString displayName(ClipboardHistoryMixedCombinedPasteFileMode mode)
{
    return mode == ClipboardHistoryMixedCombinedPasteFileMode::filePath ? localized("File Path")
                                                                        : localized("File Name");
}

QList<ClipboardHistoryMixedCombinedPasteFileMode> offeredFileModes()
{
    return {ClipboardHistoryMixedCombinedPasteFileMode::fileName, ClipboardHistoryMixedCombinedPasteFileMode::filePath};
}

}  // namespace CombinedPasteDisplay

std::optional<ClipboardPasteActionGestureShortcutTiming> resolveOptionalFlagForShortcut(
    std::optional<ClipboardPasteActionGestureShortcutTiming> stored, Mode mode,
    const std::optional<ShortcutRecord>& shortcut)
{
    if (mode != Mode::editableDoubleTap) return std::nullopt;
    if (stored) return stored;
    if (shortcut) return ClipboardPasteActionGestureShortcutTiming::after;
    return std::nullopt;
}

std::optional<QString> combinedPasteTriggerKey(const ClipboardHistoryCombinedPasteAction& a)
{
    if (!a.shortcut) {
        if (a.triggerMode == Mode::editableDoubleTap && !a.gestureShortcutTiming)
            return QStringLiteral("modeeditableDoubleTap.gestureOnly");
        return std::nullopt;
    }
    QStringList parts;
    parts << QStringLiteral("mode") + toString(a.triggerMode);
    parts << QStringLiteral("d") + (a.triggerMode == Mode::shortcutWithNumber
                                        ? QString::number(a.triggerDigit ? clamp(*a.triggerDigit, 0, 9) : 1)
                                        : QStringLiteral("none"));
    parts << QStringLiteral("g") +
                 (a.gestureShortcutTiming ? toString(*a.gestureShortcutTiming) : QStringLiteral("none"));
    parts << QStringLiteral("k") + QString::number(a.shortcut->keyCode);
    parts << QStringLiteral("m") + QString::number(a.shortcut->modifierFlags);
    QString codes = QStringLiteral("none");
    if (a.shortcut->modifierKeyCodes) {
        QStringList list;
        for (quint16 code : *a.shortcut->modifierKeyCodes) list << QString::number(code);
        codes = list.join(u'_');
    }
    parts << QStringLiteral("c") + codes;
    parts << QStringLiteral("s") + (a.shortcut->strictModifierOrder ? u'1' : u'0');
    parts << QStringLiteral("t") + QString::number(a.shortcut->tapCount);
    return parts.join(u'.');
}

std::optional<QString> ClipboardHistoryCombinedPasteAction::triggerIdentity() const
{
    return combinedPasteTriggerKey(*this);
}

Json ClipboardHistoryCombinedPasteAction::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    if (name) json["name"] = *name;
    if (shortcut) json["shortcut"] = shortcut->toJson();
    json["kind"] = text(kind);
    json["order"] = text(order);
    json["format"] = text(format);
    json["triggerMode"] = text(triggerMode);
    if (triggerMode == Mode::shortcutWithNumber) json["triggerDigit"] = triggerDigit ? clamp(*triggerDigit, 0, 9) : 1;
    json["fixedCount"] = fixedCount ? clamp(*fixedCount, 1, 50000) : 3;
    json["itemPosition"] = text(itemPosition);
    if (itemPosition == ClipboardPasteActionItemPosition::custom)
        json["customItemIndex"] = customItemIndex ? clamp(*customItemIndex, 1, 999) : 1;
    if (triggerMode == Mode::editableDoubleTap && gestureShortcutTiming)
        json["gestureShortcutTiming"] = text(*gestureShortcutTiming);
    json["sourceFilter"] = text(sourceFilter);
    if (sourceFilter == ClipboardPasteActionSourceFilter::tag && sourceTagID) json["sourceTagID"] = *sourceTagID;
    json["isEnabled"] = isEnabled;
    json["isUserConfigured"] = isUserConfigured;
    json["createdAt"] = createdAt;
    return json;
}

std::optional<ClipboardHistoryCombinedPasteAction> ClipboardHistoryCombinedPasteAction::fromJson(const Json& json)
{
    return RecordCoding::attempt([&]() -> ClipboardHistoryCombinedPasteAction {
        requireObject(json);
        ClipboardHistoryCombinedPasteAction a;
        a.id = identifierOrNew(requireIfPresent<QString>(json, "id").value_or(QString()));
        a.name = SettingsNormalizers::trimmedNonEmpty(requireIfPresent<QString>(json, "name"));
        if (const auto sc = json.find("shortcut"); sc != json.end() && !sc->is_null()) {
            a.shortcut = ShortcutRecord::fromJson(*sc);
            if (!a.shortcut) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("shortcut"));
        }
        a.kind = enumIfPresent<ClipboardPasteActionKind>(json, "kind").value_or(ClipboardPasteActionKind::combined);
        a.order = enumIfPresent<ClipboardHistoryCombinedPasteOrder>(json, "order")
                      .value_or(ClipboardHistoryCombinedPasteOrder::forward);
        a.format = enumIfPresent<ClipboardHistoryCombinedPasteFormat>(json, "format")
                       .value_or(ClipboardHistoryCombinedPasteFormat::none);
        a.triggerMode = enumIfPresent<Mode>(json, "triggerMode").value_or(Mode::shortcutWithNumber);
        const auto digit = requireIfPresent<qint64>(json, "triggerDigit");
        if (a.triggerMode == Mode::shortcutWithNumber && digit) a.triggerDigit = clamp(*digit, 0, 9);
        a.fixedCount = clamp(requireIfPresent<qint64>(json, "fixedCount").value_or(3), 1, 50000);
        const auto position = enumIfPresent<ClipboardPasteActionItemPosition>(json, "itemPosition");
        a.itemPosition = position.value_or(ClipboardPasteActionItemPosition::first);
        const auto index = requireIfPresent<qint64>(json, "customItemIndex");
        if (position == ClipboardPasteActionItemPosition::custom) a.customItemIndex = clamp(index.value_or(1), 1, 999);
        a.gestureShortcutTiming = resolveOptionalFlagForShortcut(
            enumIfPresent<ClipboardPasteActionGestureShortcutTiming>(json, "gestureShortcutTiming"), a.triggerMode,
            a.shortcut);
        a.sourceFilter = enumIfPresent<ClipboardPasteActionSourceFilter>(json, "sourceFilter")
                             .value_or(ClipboardPasteActionSourceFilter::all);
        const auto tag = requireIfPresent<QString>(json, "sourceTagID");
        if (tag && !Uuid::isValid(*tag))
            throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("sourceTagID"));
        if (a.sourceFilter == ClipboardPasteActionSourceFilter::tag && tag) a.sourceTagID = tag->toUpper();
        a.isEnabled = requireIfPresent<bool>(json, "isEnabled").value_or(true);
        a.isUserConfigured = requireIfPresent<bool>(json, "isUserConfigured").value_or(false);
        a.createdAt = requireIfPresent<double>(json, "createdAt").value_or(nowSeconds());
        return a;
    });
}

Json ClipboardHistoryCombinedPasteAppRule::toJson() const
{
    return Json{{"bundleIdentifier", bundleIdentifier}, {"appName", appName}, {"format", text(format)}};
}

std::optional<ClipboardHistoryCombinedPasteAppRule> ClipboardHistoryCombinedPasteAppRule::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        return ClipboardHistoryCombinedPasteAppRule{require<QString>(json, "bundleIdentifier"),
                                                    require<QString>(json, "appName"),
                                                    requireEnum<ClipboardHistoryCombinedPasteFormat>(json, "format")};
    });
}

QList<ClipboardHistoryCombinedPasteAction> normalizeClipboardHistoryCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    static constexpr int defaultDigits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    QList<ClipboardHistoryCombinedPasteAction> sorted = actions;
    sortActions(sorted);

    QList<ClipboardHistoryCombinedPasteAction> result;
    QHash<QString, qsizetype> places;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        ClipboardHistoryCombinedPasteAction a = sorted.at(i);
        a.id = identifierOrNew(a.id);
        a.name = SettingsNormalizers::trimmedNonEmpty(a.name);
        if (a.triggerMode == Mode::shortcutWithNumber) {
            const qint64 d = a.triggerDigit.value_or(defaultDigits[i % 10]);
            const auto direct =
                a.shortcut ? makeDirectCombinedPasteShortcut(a.shortcut, int(clamp(d, 0, 9)), false) : std::nullopt;
            if (direct) {
                a.triggerMode = Mode::directShortcut;
                a.shortcut = direct;
                a.triggerDigit.reset();
            } else {
                a.triggerDigit = clamp(d, 0, 9);
            }
        } else {
            a.triggerDigit.reset();
        }
        a.fixedCount = a.fixedCount ? clamp(*a.fixedCount, 1, 50000) : 3;
        if (a.itemPosition == ClipboardPasteActionItemPosition::custom)
            a.customItemIndex = a.customItemIndex ? clamp(*a.customItemIndex, 1, 999) : 1;
        else
            a.customItemIndex.reset();
        a.gestureShortcutTiming = resolveOptionalFlagForShortcut(a.gestureShortcutTiming, a.triggerMode, a.shortcut);
        if (a.sourceFilter != ClipboardPasteActionSourceFilter::tag) a.sourceTagID.reset();

        const auto key = combinedPasteTriggerKey(a);
        if (!key) {
            result.append(a);
        } else if (const auto it = places.constFind(*key); it != places.constEnd()) {
            result[*it] = a;
        } else {
            places.insert(*key, result.size());
            result.append(a);
        }
    }
    sortActions(result);
    return result;
}

QList<ClipboardHistoryCombinedPasteAppRule> normalizeClipboardHistoryCombinedPasteAppRules(
    const QList<ClipboardHistoryCombinedPasteAppRule>& rules)
{
    QList<ClipboardHistoryCombinedPasteAppRule> result;
    QHash<QString, qsizetype> places;
    for (const auto& rule : rules) {
        const QString bundle = SettingsNormalizers::trimmed(rule.bundleIdentifier);
        if (bundle.isEmpty()) continue;
        QString name = SettingsNormalizers::trimmed(rule.appName);
        if (name.isEmpty()) name = bundle;
        ClipboardHistoryCombinedPasteAppRule normalized{bundle, name, rule.format};
        if (const auto it = places.constFind(bundle); it != places.constEnd()) {
            result[*it] = normalized;
        } else {
            places.insert(bundle, result.size());
            result.append(normalized);
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        const int byName = SettingsNormalizers::localizedCaseInsensitiveCompare(a.appName, b.appName);
        if (byName != 0) return byName < 0;
        return SettingsNormalizers::localizedCaseInsensitiveCompare(a.bundleIdentifier, b.bundleIdentifier) < 0;
    });
    return result;
}
