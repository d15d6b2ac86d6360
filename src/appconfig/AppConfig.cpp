#include "appconfig/AppConfig.h"

#include "appconfig/AppConfigCoding.h"

namespace {

template <typename T>
void readStrict(const Json& obj, const char* key, T& out)
{
    AppConfigCoding::read(obj, key, out);
}

}  // namespace

// MARK: AppRegionConfig

Json AppRegionConfig::toJson() const
{
    Json obj = Json::object();
    AppConfigCoding::write(obj, "titleBarHeight", titleBarHeight);
    AppConfigCoding::write(obj, "leftSidebarWidth", leftSidebarWidth);
    AppConfigCoding::write(obj, "rightSidebarWidth", rightSidebarWidth);
    AppConfigCoding::write(obj, "statusBarHeight", statusBarHeight);
    return obj;
}

AppRegionConfig AppRegionConfig::fromJson(const Json& json)
{
    JsonCoding::requireObject(json);
    AppRegionConfig r;
    readStrict(json, "titleBarHeight", r.titleBarHeight);
    readStrict(json, "leftSidebarWidth", r.leftSidebarWidth);
    readStrict(json, "rightSidebarWidth", r.rightSidebarWidth);
    readStrict(json, "statusBarHeight", r.statusBarHeight);
    return r;
}

// MARK: AppToolbarConfig

Json AppToolbarConfig::toJson() const
{
    Json obj = Json::object();
    if (actionIDs) obj["actionIDs"] = *actionIDs;
    AppConfigCoding::write(obj, "inheritsGlobal", inheritsGlobal);
    return obj;
}

AppToolbarConfig AppToolbarConfig::fromJson(const Json& json)
{
    JsonCoding::requireObject(json);
    AppToolbarConfig t;
    t.actionIDs = JsonCoding::requireIfPresent<QStringList>(json, "actionIDs");
    readStrict(json, "inheritsGlobal", t.inheritsGlobal);
    return t;
}

// MARK: AppClipboardHistoryConfig

Json AppClipboardHistoryConfig::toJson() const
{
    Json obj = Json::object();
    AppConfigCoding::write(obj, "combinedPasteFormat", combinedPasteFormat);
    AppConfigCoding::write(obj, "inheritsCombinedPasteFormat", inheritsCombinedPasteFormat);
    if (combinedPasteActions) obj["combinedPasteActions"] = RecordCoding::encodeList(*combinedPasteActions);
    AppConfigCoding::write(obj, "inheritsCombinedPasteActions", inheritsCombinedPasteActions);
    AppConfigCoding::write(obj, "mixedCombinedPasteFileMode", mixedCombinedPasteFileMode);
    AppConfigCoding::write(obj, "inheritsMixedCombinedPasteFileMode", inheritsMixedCombinedPasteFileMode);
    return obj;
}

AppClipboardHistoryConfig AppClipboardHistoryConfig::fromJson(const Json& json)
{
    JsonCoding::requireObject(json);
    AppClipboardHistoryConfig c;
    readStrict(json, "combinedPasteFormat", c.combinedPasteFormat);
    readStrict(json, "inheritsCombinedPasteFormat", c.inheritsCombinedPasteFormat);
    if (const auto it = json.find("combinedPasteActions"); it != json.end() && !it->is_null()) {
        auto list = RecordCoding::decodeList<ClipboardHistoryCombinedPasteAction>(*it);
        if (!list)
            AppConfigCoding::throwCorrupted("combinedPasteActions", QStringLiteral("An action could not be decoded."));
        c.combinedPasteActions = *list;
    }
    readStrict(json, "inheritsCombinedPasteActions", c.inheritsCombinedPasteActions);
    readStrict(json, "mixedCombinedPasteFileMode", c.mixedCombinedPasteFileMode);
    readStrict(json, "inheritsMixedCombinedPasteFileMode", c.inheritsMixedCombinedPasteFileMode);
    return c;
}

// MARK: AppConfig

Json AppConfig::toJson() const
{
    Json obj = Json::object();
    obj["bundleID"] = bundleID;
    AppConfigCoding::write(obj, "displayName", displayName);
    obj["behavior"] = behavior.toJson();
    obj["regions"] = regions.toJson();
    obj["toolbar"] = toolbar.toJson();
    if (!clipboardHistory.isEmpty()) obj["clipboardHistory"] = clipboardHistory.toJson();
    Json triggers = Json::array();
    for (const QuickTriggerConfig& trigger : orderQuickTriggersByCreation(quickTriggers))
        triggers.push_back(trigger.toJson());
    obj["quickTriggers"] = triggers;
    if (!suppressedInheritedQuickTriggerIDs.isEmpty())
        obj["suppressedInheritedQuickTriggerIDs"] =
            deduplicateNonEmptyPreservingOrder(suppressedInheritedQuickTriggerIDs);
    obj["isUserCreated"] = isUserCreated;
    if (dragTriggerConfig) obj["dragTriggerConfig"] = dragTriggerConfig->toJson();
    return obj;
}

AppConfig AppConfig::fromJson(const Json& json)
{
    AppConfig c;
    c.bundleID = JsonCoding::require<QString>(json, "bundleID");
    readStrict(json, "displayName", c.displayName);
    c.behavior = AppBehaviorConfig::fromJson(JsonCoding::require<Json>(json, "behavior"));
    c.regions = AppRegionConfig::fromJson(JsonCoding::require<Json>(json, "regions"));
    if (const auto toolbar = JsonCoding::requireIfPresent<Json>(json, "toolbar"))
        c.toolbar = AppToolbarConfig::fromJson(*toolbar);
    if (const auto history = JsonCoding::requireIfPresent<Json>(json, "clipboardHistory"))
        c.clipboardHistory = AppClipboardHistoryConfig::fromJson(*history);
    if (const auto triggers = JsonCoding::requireIfPresent<Json>(json, "quickTriggers")) {
        if (!triggers->is_array()) JsonCoding::throwTypeMismatch("quickTriggers", "Array");
        QList<QuickTriggerConfig> list;
        for (const Json& element : *triggers) list.append(QuickTriggerConfig::fromJson(element));
        c.quickTriggers = orderQuickTriggersByCreation(list);
    }
    if (const auto suppressed = JsonCoding::requireIfPresent<QStringList>(json, "suppressedInheritedQuickTriggerIDs"))
        c.suppressedInheritedQuickTriggerIDs = deduplicateNonEmptyPreservingOrder(*suppressed);
    c.isUserCreated = JsonCoding::require<bool>(json, "isUserCreated");
    if (const auto drag = JsonCoding::requireIfPresent<Json>(json, "dragTriggerConfig")) {
        const auto config = DragTriggerConfig::fromJson(*drag);
        if (!config)
            AppConfigCoding::throwCorrupted("dragTriggerConfig",
                                            QStringLiteral("The drag configuration could not be decoded."));
        c.dragTriggerConfig = *config;
    }
    return c;
}

std::optional<AppConfig> AppConfig::decode(const QByteArray& data)
{
    const auto json = JsonCoding::parse(data);
    if (!json) return std::nullopt;
    return RecordCoding::attempt([&] { return fromJson(*json); });
}

std::optional<QMap<QString, AppConfig>> AppConfig::decodeDictionary(const QByteArray& data)
{
    const auto json = JsonCoding::parse(data);
    if (!json || !json->is_object()) return std::nullopt;
    return RecordCoding::attempt([&] {
        QMap<QString, AppConfig> configs;
        for (auto it = json->begin(); it != json->end(); ++it)
            configs.insert(QString::fromStdString(it.key()), fromJson(it.value()));
        return configs;
    });
}

Json AppConfig::dictionaryToJson(const QMap<QString, AppConfig>& configs)
{
    Json obj = Json::object();
    for (auto it = configs.begin(); it != configs.end(); ++it) obj[it.key().toStdString()] = it.value().toJson();
    return obj;
}

QByteArray encodeAppConfigJson(const Json& json)
{
    JsonCoding::Format format;
    format.pretty = true;
    return JsonCoding::encode(json, format);
}
