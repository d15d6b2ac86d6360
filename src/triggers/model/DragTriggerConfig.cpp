#include "triggers/model/DragTriggerConfig.h"

#include <algorithm>
#include <cmath>

#include "settings/RecordCoding.h"

using namespace JsonCoding;

namespace {

int slotCount(double spacing)
{
    const double q = 360.0 / spacing;
    return std::isfinite(q) ? static_cast<int>(q) : 0;
}

QSet<int> allSlots(double spacing)
{
    QSet<int> slotSet;
    for (int i = 0; i < slotCount(spacing); ++i) slotSet.insert(i);
    return slotSet;
}

QList<DragDirectionMapping> relaid(const QList<DragDirectionMapping>& mappings, double from, double to)
{
    QList<DragDirectionMapping> result;
    const int count = slotCount(from);
    for (DragDirectionMapping m : mappings) {
        if (m.slotIndex < 0 || m.slotIndex >= count) continue;
        m.slotIndex = remapDragSlotIndex(m.slotIndex, from, to);
        result.append(m);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.slotIndex < b.slotIndex; });
    return result;
}

std::optional<ShortcutRecord> readShortcut(const Json& json)
{
    const auto it = json.find("shortcut");
    if (it == json.end() || it->is_null()) return std::nullopt;
    auto record = ShortcutRecord::fromJson(*it);
    if (!record) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("shortcut"));
    return record;
}

}  // namespace

double normalizedDragAngleSpacing(double spacing)
{
    if (std::abs(spacing - 45.0) <= 1e-9) return spacing;
    if (std::abs(spacing - 90.0) <= 1e-9) return spacing;
    return 45.0;
}

int remapDragSlotIndex(int slot, double from, double to)
{
    double angle = std::fmod(slot * from, 360.0);
    if (angle < 0) angle += 360.0;
    const int count = std::max(1, slotCount(to));
    const int raw = static_cast<int>(std::floor((angle + to / 2.0) / to));
    return ((raw % count) + count) % count;
}

const DragTriggerConfig& DragTriggerConfig::defaultConfiguration()
{
    static const DragTriggerConfig config;
    return config;
}

int DragTriggerConfig::directionCount() const
{
    return slotCount(angleSpacing);
}

QSet<int> DragTriggerConfig::effectiveToolbarDirectionSlotIndices() const
{
    QSet<int> valid;
    for (int slot : toolbarDirectionSlotIndices)
        if (isValidSlotIndex(slot)) valid.insert(slot);
    return valid.isEmpty() ? allSlots(angleSpacing) : valid;
}

QList<DragDirectionMapping> DragTriggerConfig::activeDirectionMappings() const
{
    QList<DragDirectionMapping> result;
    for (const auto& m : directionMappings)
        if (m.extensionID && m.isEnabled) result.append(m);
    return result;
}

QList<DragDirectionMapping> DragTriggerConfig::assignedDirectionMappings() const
{
    QList<DragDirectionMapping> result;
    for (const auto& m : directionMappings)
        if (m.extensionID) result.append(m);
    return result;
}

DragTriggerConfig DragTriggerConfig::withAngleSpacing(double spacing) const
{
    const double target = normalizedDragAngleSpacing(spacing);
    DragTriggerConfig copy = *this;
    copy.directionMappings = relaid(directionMappings, angleSpacing, target);
    const QSet<int> current = effectiveToolbarDirectionSlotIndices();
    if (current.size() == directionCount()) {
        copy.toolbarDirectionSlotIndices = allSlots(target);
    } else {
        QSet<int> slotSet;
        for (int slot : current) slotSet.insert(remapDragSlotIndex(slot, angleSpacing, target));
        copy.toolbarDirectionSlotIndices = slotSet.isEmpty() ? allSlots(target) : slotSet;
    }
    copy.angleSpacing = target;
    return copy;
}

Json DragDirectionMapping::toJson() const
{
    Json json{{"slotIndex", slotIndex}};
    if (extensionID) json["extensionID"] = *extensionID;
    if (displayName) json["displayName"] = *displayName;
    if (mode) json["mode"] = RecordCoding::text(*mode);
    if (shortcut) json["shortcut"] = shortcut->toJson();
    json["isEnabled"] = isEnabled;
    return json;
}

std::optional<DragDirectionMapping> DragDirectionMapping::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        DragDirectionMapping m;
        m.slotIndex = require<int>(json, "slotIndex");
        m.extensionID = requireIfPresent<QString>(json, "extensionID");
        m.displayName = requireIfPresent<QString>(json, "displayName");
        m.mode = RecordCoding::enumIfPresent<DragTriggerMode>(json, "mode");
        m.shortcut = readShortcut(json);
        m.isEnabled = requireIfPresent<bool>(json, "isEnabled").value_or(true);
        return m;
    });
}

Json DragTriggerConfig::toJson() const
{
    Json json = Json::object();
    json["mode"] = RecordCoding::text(mode);
    json["angleSpacing"] = angleSpacing;
    if (shortcut) json["shortcut"] = shortcut->toJson();
    json["usesSharedShortcut"] = usesSharedShortcut;
    QList<int> slotSet = toolbarDirectionSlotIndices.values();
    std::sort(slotSet.begin(), slotSet.end());
    Json slotArray = Json::array();
    for (int slot : slotSet) slotArray.push_back(slot);
    json["toolbarDirectionSlotIndices"] = slotArray;
    json["minimumDragDistance"] = minimumDragDistance;
    json["directionMappings"] = RecordCoding::encodeList(directionMappings);
    return json;
}

std::optional<DragTriggerConfig> DragTriggerConfig::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        requireObject(json);
        DragTriggerConfig c;
        c.mode = RecordCoding::enumIfPresent<DragTriggerMode>(json, "mode").value_or(DragTriggerMode::dragThenShortcut);
        const double raw = requireIfPresent<double>(json, "angleSpacing").value_or(45.0);
        c.angleSpacing = normalizedDragAngleSpacing(raw);
        c.shortcut = readShortcut(json);
        c.usesSharedShortcut = requireIfPresent<bool>(json, "usesSharedShortcut").value_or(true);

        double source = c.angleSpacing;
        if (raw > 0 && raw <= 90) {
            const double q = 360.0 / raw;
            if (std::isfinite(q) && std::abs(q - std::round(q)) <= 1e-9) source = raw;
        }

        const Json* slotsJson = JsonCoding::find(json, {"toolbarDirectionSlotIndices"});
        if (!slotsJson) {
            c.toolbarDirectionSlotIndices = allSlots(c.angleSpacing);
        } else {
            if (!slotsJson->is_array())
                throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("toolbarDirectionSlotIndices"));
            QSet<int> kept;
            const int sourceCount = slotCount(source);
            for (const Json& element : *slotsJson) {
                if (!isKind<int>(element))
                    throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("toolbarDirectionSlotIndices"));
                const int slot = as<int>(element);
                if (slot >= 0 && slot < sourceCount) kept.insert(slot);
            }
            if (kept.size() == sourceCount) {
                c.toolbarDirectionSlotIndices = allSlots(c.angleSpacing);
            } else {
                QSet<int> mapped;
                for (int slot : kept) mapped.insert(remapDragSlotIndex(slot, source, c.angleSpacing));
                c.toolbarDirectionSlotIndices = mapped.isEmpty() ? allSlots(c.angleSpacing) : mapped;
            }
        }

        c.minimumDragDistance = requireIfPresent<double>(json, "minimumDragDistance").value_or(8.0);

        if (const Json* mappings = JsonCoding::find(json, {"directionMappings"})) {
            const auto list = RecordCoding::decodeList<DragDirectionMapping>(*mappings);
            if (!list) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("directionMappings"));
            c.directionMappings = relaid(*list, source, c.angleSpacing);
        }
        return c;
    });
}

std::optional<DragTriggerConfig> DragTriggerConfig::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<DragTriggerConfig>(data);
}
