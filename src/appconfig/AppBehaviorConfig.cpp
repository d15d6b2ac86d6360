#include "appconfig/AppBehaviorConfig.h"

#include "appconfig/AppConfigCoding.h"

bool AppBehaviorConfig::hasTriggerOverrides() const
{
    bool any = false;
    forEachField(
        [&](const char* key, const auto& value) {
            if (value.has_value() && qstrcmp(key, "isClipboardHistoryIgnored") != 0 &&
                qstrcmp(key, "legacyDefaultEnhancedTriggerTimingMigrationCompleted") != 0)
                any = true;
        },
        *this);
    return any;
}

Json AppBehaviorConfig::toJson() const
{
    Json obj = Json::object();
    forEachField([&](const char* key, const auto& value) { AppConfigCoding::write(obj, key, value); }, *this);
    return obj;
}

AppBehaviorConfig AppBehaviorConfig::fromJson(const Json& json)
{
    JsonCoding::requireObject(json);
    AppBehaviorConfig behavior;
    forEachField([&](const char* key, auto& value) { AppConfigCoding::read(json, key, value); }, behavior);
    return behavior;
}
