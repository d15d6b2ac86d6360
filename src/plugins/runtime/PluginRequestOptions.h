#pragma once

#include <QVariantMap>

#include <algorithm>
#include <optional>

#include "foundation/HttpClient.h"

// A script's method, headers and body for a request; headers count only when every value is text.
inline void applyPluginRequestOptions(HttpRequest& request, const std::optional<QVariantMap>& options)
{
    if (!options) return;
    const QVariant method = options->value(QStringLiteral("method"));
    if (method.typeId() == QMetaType::QString) request.method = method.toString().toUtf8();
    const QVariant headers = options->value(QStringLiteral("headers"));
    if (headers.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = headers.toMap();
        const bool allText = std::all_of(map.cbegin(), map.cend(),
                                         [](const QVariant& value) { return value.typeId() == QMetaType::QString; });
        if (allText)
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                request.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    }
    const QVariant body = options->value(QStringLiteral("body"));
    if (body.typeId() == QMetaType::QString) request.body = body.toString().toUtf8();
}
