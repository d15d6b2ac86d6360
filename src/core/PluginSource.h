#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QUrl>

namespace QuivyxCore {

// Where a store catalog comes from.
struct PluginSource {
    QString id;  // UUID, upper-case 36-character text
    QString name;
    QUrl url;
    bool isEnabled = true;

    // The built-in official source: nil UUID, enabled, the published catalog address.
    static const PluginSource& official();

    Json toJson() const;
    // Strict: `id` must be a UUID text and `url` a URL.
    static PluginSource fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const PluginSource&, const PluginSource&) = default;
};

}  // namespace QuivyxCore
