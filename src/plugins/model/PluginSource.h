#pragma once

#include <QString>

#include <optional>

#include "foundation/Json.h"

// A catalogue source of the plug-in store.
struct PluginSource {
    QString id;  // UUID text, upper case
    QString name;
    QString url;
    bool isEnabled = true;

    bool operator==(const PluginSource&) const = default;
    Json toJson() const;
    // Every key is required; the id must be a UUID.
    static std::optional<PluginSource> fromJson(const Json& json);
};
