#pragma once

#include "core/TranslatableString.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace QuivyxCore {

// A category of a store catalog document.
struct RemoteCategory {
    QString id;
    TranslatableString title;
    QString icon;

    Json toJson() const;
    static RemoteCategory fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const RemoteCategory&, const RemoteCategory&) = default;
};
size_t qHash(const RemoteCategory& category, size_t seed = 0);

// One plug-in offered by a catalog. Its texts are carried as written, never parsed.
struct RemotePlugin {
    QString id;
    TranslatableString name;
    TranslatableString description;
    QString icon;
    QString version;
    QString type;
    QString author;
    QString downloadUrl;
    QString categoryId;
    std::optional<QString> authorUrl;
    std::optional<QString> requiredHost;

    Json toJson() const;
    static RemotePlugin fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const RemotePlugin&, const RemotePlugin&) = default;
};
size_t qHash(const RemotePlugin& plugin, size_t seed = 0);

// A store catalog document. One bad entry fails the whole document.
struct RemoteCatalog {
    QString generatedAt;
    QList<RemoteCategory> categories;
    QList<RemotePlugin> plugins;

    Json toJson() const;
    static RemoteCatalog fromJson(const Json& json, const QString& path = {});
    // Parses and decodes a catalog document; malformed JSON throws DecodingError too.
    static RemoteCatalog fromJsonData(const QByteArray& data);
};

}  // namespace QuivyxCore
