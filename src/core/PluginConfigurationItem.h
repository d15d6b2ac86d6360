#pragma once

#include "core/ConfigurationType.h"
#include "core/TranslatableString.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace QuivyxCore {

// One entry of a setting's choice list.
struct ConfigurationOption {
    TranslatableString label;
    QString value;

    Json toJson() const;
    static ConfigurationOption fromJson(const Json& json, const QString& path = {});
};

// A setting's value: the bare JSON scalar of its case.
class PluginConfigurationValue {
public:
    enum class Case { string, boolean, integer, number };

    static PluginConfigurationValue string(QString v) { return PluginConfigurationValue(std::move(v)); }
    static PluginConfigurationValue boolean(bool v) { return PluginConfigurationValue(v); }
    static PluginConfigurationValue integer(qint64 v) { return PluginConfigurationValue(v); }
    static PluginConfigurationValue number(double v) { return PluginConfigurationValue(v); }

    Case kind() const { return Case(m_value.index()); }
    const QString& stringValue() const { return std::get<0>(m_value); }
    bool boolValue() const { return std::get<1>(m_value); }
    qint64 intValue() const { return std::get<2>(m_value); }
    double doubleValue() const { return std::get<3>(m_value); }

    // Tries a flag, an integer, a number and a string in this order; anything else is a type mismatch.
    static PluginConfigurationValue fromJson(const Json& json, const QString& path = {});
    Json toJson() const;

private:
    template <class T>
    explicit PluginConfigurationValue(T v) : m_value(std::move(v))
    {}
    std::variant<QString, bool, qint64, double> m_value;
};

// One setting a plug-in offers.
struct PluginConfigurationItem {
    QString key;
    TranslatableString label;
    ConfigurationType type = ConfigurationType::string;
    std::optional<TranslatableString> placeholder;
    std::optional<TranslatableString> description;
    std::optional<PluginConfigurationValue> defaultValue;
    std::optional<QList<ConfigurationOption>> options;
    std::optional<TranslatableString> group;

    Json toJson() const;
    static PluginConfigurationItem fromJson(const Json& json, const QString& path = {});
};

}  // namespace QuivyxCore
