#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

#include "core/ConfigurationType.h"
#include "core/TranslatableString.h"
#include "foundation/Json.h"

using ConfigurationType = QuivyxCore::ConfigurationType;

// One choice of an option setting.
struct ConfigurationOption {
    QuivyxCore::TranslatableString label;
    QString value;

    bool operator==(const ConfigurationOption&) const = default;
    Json toJson() const;
    static ConfigurationOption fromJson(const Json& json, const QString& path = {});
};

// A setting's default: a flag, an integer, a number or a text, each written as its own JSON type.
struct PluginConfigurationValue {
    std::variant<QString, bool, qint64, double> value;

    bool operator==(const PluginConfigurationValue&) const = default;
    Json toJson() const;
    // Tries a flag, an integer, a number and a text in this order; objects and arrays fail with
    // "Wrong type for PluginConfigurationValue".
    static PluginConfigurationValue fromJson(const Json& json);
};

// One setting the user fills in for a plug-in.
struct PluginConfigurationItem {
    QString key;
    QuivyxCore::TranslatableString label;
    ConfigurationType type = ConfigurationType::string;
    std::optional<QuivyxCore::TranslatableString> placeholder;
    std::optional<QuivyxCore::TranslatableString> description;
    std::optional<PluginConfigurationValue> defaultValue;
    std::optional<QList<ConfigurationOption>> options;
    std::optional<QuivyxCore::TranslatableString> group;

    bool operator==(const PluginConfigurationItem&) const = default;
    Json toJson() const;
    static PluginConfigurationItem fromJson(const Json& json, const QString& path = {});
};
