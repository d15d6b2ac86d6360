#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A provider's loose JSON: every number is a double, and two numbers are equal by value (NaN equals
// nothing).
class PluginAIProviderJSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };

    PluginAIProviderJSONValue() = default;  // null
    static PluginAIProviderJSONValue string(QString text);
    static PluginAIProviderJSONValue number(double value);
    static PluginAIProviderJSONValue boolean(bool value);
    static PluginAIProviderJSONValue object(QMap<QString, PluginAIProviderJSONValue> members);
    static PluginAIProviderJSONValue array(QList<PluginAIProviderJSONValue> elements);

    Kind kind() const { return m_kind; }
    const QString& stringValue() const { return m_string; }
    double numberValue() const { return m_number; }
    bool boolValue() const { return m_bool; }
    const QMap<QString, PluginAIProviderJSONValue>& objectValue() const { return m_object; }
    const QList<PluginAIProviderJSONValue>& arrayValue() const { return m_array; }

    // Absent for values no JSON can hold (a date, a byte array…); unconvertible members are dropped.
    static std::optional<PluginAIProviderJSONValue> fromFoundationValue(const QVariant& value);
    static std::optional<PluginAIProviderJSONValue> fromJson(const Json& value);
    QVariant foundationValue() const;
    Json toJson() const;

    friend bool operator==(const PluginAIProviderJSONValue& a, const PluginAIProviderJSONValue& b);

private:
    Kind m_kind = Kind::null;
    QString m_string;
    double m_number = 0;
    bool m_bool = false;
    QMap<QString, PluginAIProviderJSONValue> m_object;
    QList<PluginAIProviderJSONValue> m_array;
};

using PluginAIProviderJSONObject = QMap<QString, PluginAIProviderJSONValue>;

struct PluginAIProviderToolCall {
    std::optional<QString> id;
    QString name;
    QString arguments;
    std::optional<PluginAIProviderJSONObject> providerData;

    QVariantMap scriptDictionary() const;
    Json toJson() const;
    static PluginAIProviderToolCall fromJson(const Json& json);
    friend bool operator==(const PluginAIProviderToolCall&, const PluginAIProviderToolCall&) = default;
};

struct PluginAIProviderUsage {
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;
    std::optional<qint64> cachedTokens;

    // From the "usage" object of a decoded answer; absent without one.
    static std::optional<PluginAIProviderUsage> parse(const Json& answer);
    Json toJson() const;
    static PluginAIProviderUsage fromJson(const Json& json);
    friend bool operator==(const PluginAIProviderUsage&, const PluginAIProviderUsage&) = default;
};

enum class PluginAIProviderFinishReason { stop, toolCalls, length, contentFilter };

namespace PluginAIProviderFinishReasons {
QString toString(PluginAIProviderFinishReason reason);
std::optional<PluginAIProviderFinishReason> fromString(const QString& text);
PluginAIProviderFinishReason fromProviderValue(const Json* value);
}  // namespace PluginAIProviderFinishReasons

struct PluginAIProviderNormalizedResponse {
    std::optional<QString> content;
    std::optional<QString> reasoning;
    std::optional<QList<PluginAIProviderToolCall>> toolCalls;
    PluginAIProviderFinishReason finishReason = PluginAIProviderFinishReason::stop;
    std::optional<PluginAIProviderUsage> usage;
    std::optional<PluginAIProviderJSONObject> providerData;

    QVariantMap scriptDictionary() const;
    Json toJson() const;
    static PluginAIProviderNormalizedResponse fromJson(const Json& json);
    friend bool operator==(const PluginAIProviderNormalizedResponse&,
                           const PluginAIProviderNormalizedResponse&) = default;
};

// Entries whose value converts; absent when none does.
std::optional<PluginAIProviderJSONObject> convertToJSONValueObject(const QVariantMap& values);
std::optional<PluginAIProviderJSONObject> convertToJSONValueObject(const Json& object);

// Outside numbers: a value that is not finite or does not fit is absent, never converted.
std::optional<qint64> coerceIntegerValue(const Json* value);
std::optional<qint64> coerceIntegerValue(const QVariant& value);
std::optional<double> coerceFiniteDoubleValue(const Json* value);
std::optional<double> coerceFiniteDoubleValue(const QVariant& value);
std::optional<QString> extractSessionIdentifier(const QVariantMap& options);
void mergeExtraRequestFields(const Json& extraFields, Json& body, const QSet<QString>& reservedKeys);
