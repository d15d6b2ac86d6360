#pragma once

// What the pieces of PreferencesManager (PreferencesManager*.cpp, one per section) share: the
// registries of higher folders' services and the coding of record-valued settings.

#include <mutex>
#include <optional>

#include "foundation/Json.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesRecordSettings.h"
#include "settings/RecordCoding.h"
#include "settings/UnreadableSettingValue.h"

namespace PreferencesManagerPrivate {

struct Registries {
    std::mutex mutex;
    PreferencesAppConfigBridge* appConfig = nullptr;
    PreferencesManager::PluginLabelResolver pluginLabels;
    PreferencesManager::AppearanceApplier appearance;
    QStringList shippedTranslations;
};

Registries& registries();
PreferencesAppConfigBridge* appConfigBridge();

// Swift's encoder refuses non-finite numbers; such a record is not written.
bool encodable(const Json& json);

// Applies an appearance through the installed applier ("automatic" resolved against the desktop).
void applyAppearance(AppAppearanceMode mode);

// How one stored record-valued setting decodes from and encodes to JSON: one record, an optional
// record (null when absent), a strict list of records or of stored enumeration cases (their
// names), or a strict map of records.
template <typename T>
struct StoredRecord {
    static std::optional<T> decode(const Json& json) { return T::fromJson(json); }
    static Json encode(const T& value) { return value.toJson(); }
    static bool isEmpty(const T&) { return false; }
};

template <typename R>
struct StoredRecord<std::optional<R>> {
    static std::optional<std::optional<R>> decode(const Json& json)
    {
        if (auto record = R::fromJson(json)) return std::optional<std::optional<R>>(std::in_place, std::move(record));
        return std::nullopt;
    }
    static Json encode(const std::optional<R>& value) { return value ? value->toJson() : Json(nullptr); }
    static bool isEmpty(const std::optional<R>& value) { return !value; }
};

template <typename R>
struct StoredRecord<QList<R>> {
    static std::optional<QList<R>> decode(const Json& json)
    {
        if constexpr (StoredEnum<R>) {
            if (!JsonCoding::isKind<QStringList>(json)) return std::nullopt;
            QList<R> cases;
            for (const QString& text : json.get<QStringList>()) {
                const auto value = fromString<R>(text);
                if (!value) return std::nullopt;
                cases.append(*value);
            }
            return cases;
        } else {
            return RecordCoding::decodeList<R>(json);
        }
    }
    static Json encode(const QList<R>& value)
    {
        if constexpr (StoredEnum<R>) {
            QStringList texts;
            for (const R& item : value) texts.append(toString(item));
            return texts;
        } else {
            return RecordCoding::encodeList(value);
        }
    }
    static bool isEmpty(const QList<R>& value) { return value.isEmpty(); }
};

template <typename R>
struct StoredRecord<QMap<QString, R>> {
    static std::optional<QMap<QString, R>> decode(const Json& json) { return RecordCoding::decodeMap<R>(json); }
    static Json encode(const QMap<QString, R>& value) { return RecordCoding::encodeMap(value); }
    static bool isEmpty(const QMap<QString, R>& value) { return value.isEmpty(); }
};

template <typename T>
inline constexpr bool isList = false;
template <typename R>
inline constexpr bool isList<QList<R>> = true;

}  // namespace PreferencesManagerPrivate

template <typename T>
std::optional<T> PreferencesManager::decoded(const QString& key) const
{
    const auto bytes = data(key);
    if (!bytes) return std::nullopt;
    const auto json = JsonCoding::parse(*bytes);
    std::optional<T> value = json ? PreferencesManagerPrivate::StoredRecord<T>::decode(*json) : std::nullopt;
    // A list reads all or nothing, and the next save would replace what could not be read.
    if constexpr (PreferencesManagerPrivate::isList<T>) {
        if (!value) keepUnreadableSettingValue(userDefaults, key, *bytes);
    }
    return value;
}

template <typename T>
T PreferencesManager::record(const RecordSetting<T>& setting) const
{
    std::optional<T> value = decoded<T>(setting.key);
    if (!value) value = setting.fallback ? setting.fallback() : T{};
    return setting.normalize ? setting.normalize(*value) : *value;
}

template <typename T>
void PreferencesManager::setRecord(const RecordSetting<T>& setting, const T& input)
{
    using Coding = PreferencesManagerPrivate::StoredRecord<T>;
    const T value = setting.normalize ? setting.normalize(input) : input;
    if (setting.removesWhenEmpty && Coding::isEmpty(value)) {
        userDefaults.remove(setting.key);
    } else if (const Json json = Coding::encode(value); PreferencesManagerPrivate::encodable(json)) {
        writeJson(setting.key, json);
    } else if (!setting.postsWhenUnwritten) {
        return;
    }
    postAll(setting.notifications);
}
