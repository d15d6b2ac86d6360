#include "appconfig/QuickTriggerConfig.h"

#include <QSet>

#include <algorithm>

#include "appconfig/AppConfigCoding.h"
#include "foundation/Scheduler.h"

const QList<QuickTriggerGesture>& quickTriggerGestureOrder()
{
    static const QList<QuickTriggerGesture> order = {QuickTriggerGesture::swipeRight, QuickTriggerGesture::swipeLeft,
                                                     QuickTriggerGesture::doubleTap};
    return order;
}

std::optional<QuickTriggerGesture> quickTriggerGestureFromString(const QString& text)
{
    if (text == QLatin1String("tap")) return QuickTriggerGesture::doubleTap;
    return fromString<QuickTriggerGesture>(text);
}

QList<EnhancedTriggerKind> offeredEnhancedTriggerKinds()
{
    return {EnhancedTriggerKind::doubleClick, EnhancedTriggerKind::swipeLeft, EnhancedTriggerKind::swipeRight};
}

void sortQuickTriggerGestures(QList<QuickTriggerGesture>& gestures)
{
    std::stable_sort(gestures.begin(), gestures.end(), [](QuickTriggerGesture a, QuickTriggerGesture b) {
        return quickTriggerGestureOrder().indexOf(a) < quickTriggerGestureOrder().indexOf(b);
    });
}

void sortQuickTriggersByCreatedAt(QList<QuickTriggerConfig>& triggers)
{
    std::stable_sort(triggers.begin(), triggers.end(), [](const QuickTriggerConfig& a, const QuickTriggerConfig& b) {
        return a.createdAt < b.createdAt;
    });
}

QList<QuickTriggerConfig> orderQuickTriggersByCreation(const QList<QuickTriggerConfig>& triggers)
{
    // A stable sort by (createdAt, id) picks the same element as repeatedly taking the smallest,
    // nearest the front on ties.
    QList<QuickTriggerConfig> sorted = triggers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QuickTriggerConfig& a, const QuickTriggerConfig& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
    QList<QuickTriggerConfig> result;
    QSet<QString> emitted;
    for (const QuickTriggerConfig& trigger : sorted) {
        if (emitted.contains(trigger.id)) continue;
        emitted.insert(trigger.id);
        result.append(trigger);
    }
    return result;
}

QStringList deduplicateNonEmptyPreservingOrder(const QStringList& strings)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& s : strings) {
        if (s.isEmpty() || seen.contains(s)) continue;
        seen.insert(s);
        result.append(s);
    }
    return result;
}

namespace {

QuickTriggerGesture decodeGesture(const Json& value, const char* key)
{
    if (!value.is_string()) JsonCoding::throwTypeMismatch(key, "String");
    const QString text = QString::fromStdString(value.get<std::string>());
    const auto gesture = quickTriggerGestureFromString(text);
    if (!gesture)
        throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported quick trigger gesture: ") + text);
    return *gesture;
}

}  // namespace

Json QuickTriggerConfig::toJson() const
{
    Json obj = Json::object();
    obj["id"] = id;
    obj["displayName"] = displayName;
    obj["extensionID"] = extensionID;
    obj["targetKind"] = ::toString(targetKind);
    AppConfigCoding::write(obj, "shortcut", shortcut);
    AppConfigCoding::write(obj, "timing", timing);
    Json list = Json::array();
    for (QuickTriggerGesture g : gestures) list.push_back(::toString(g));
    obj["gestures"] = list;
    obj["isEnabled"] = isEnabled;
    obj["createdAt"] = createdAt;
    return obj;
}

QuickTriggerConfig QuickTriggerConfig::fromJson(const Json& json)
{
    QuickTriggerConfig trigger;
    trigger.id = JsonCoding::require<QString>(json, "id");
    trigger.displayName = JsonCoding::require<QString>(json, "displayName");
    trigger.extensionID = JsonCoding::require<QString>(json, "extensionID");
    trigger.targetKind = RecordCoding::requireEnum<QuickTriggerTargetKind>(json, "targetKind");
    AppConfigCoding::read(json, "shortcut", trigger.shortcut);
    // A stored timing is kept as written; only its absence reads as before.
    std::optional<QuickTriggerTiming> timing;
    AppConfigCoding::read(json, "timing", timing);
    trigger.timing = timing.value_or(QuickTriggerTiming::before);

    if (const auto it = json.find("gestures"); it != json.end()) {
        QList<QuickTriggerGesture> gestures;
        if (!it->is_null()) {
            if (!it->is_array()) JsonCoding::throwTypeMismatch("gestures", "Array");
            for (const Json& element : *it) {
                const QuickTriggerGesture g = decodeGesture(element, "gestures");
                if (!gestures.contains(g)) gestures.append(g);
            }
        }
        sortQuickTriggerGestures(gestures);
        trigger.gestures = gestures;
    } else {
        const auto legacy = json.find("gesture");
        if (legacy == json.end() || legacy->is_null())
            trigger.gestures = {QuickTriggerGesture::swipeLeft};
        else
            trigger.gestures = {decodeGesture(*legacy, "gesture")};
    }
    trigger.isEnabled = JsonCoding::requireIfPresent<bool>(json, "isEnabled").value_or(true);
    trigger.createdAt = JsonCoding::requireIfPresent<double>(json, "createdAt")
                            .value_or(Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0);
    return trigger;
}
