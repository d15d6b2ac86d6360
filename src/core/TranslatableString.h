#pragma once

#include "foundation/Json.h"

#include <QMap>
#include <QString>

namespace QuivyxCore {

// Text in several languages: language code → text. Kept in key order, so the "first entry"
// that the fallbacks take is the same on every run.
struct TranslatableString {
    QMap<QString, QString> translations;

    TranslatableString() = default;
    explicit TranslatableString(const QString& english) { translations.insert(QStringLiteral("en"), english); }
    explicit TranslatableString(QMap<QString, QString> map) : translations(std::move(map)) {}

    // The text in the user's language (first entry of "AppleLanguages" in the standard
    // defaults, up to its first "-"), else English, else empty, else the first entry.
    QString localizedValue() const;
    // English, else empty for an empty map, else the first entry.
    QString fallbackValue() const;

    // A bare string decodes to {"en": string}; an object of strings decodes as the map.
    static TranslatableString fromJson(const Json& json, const QString& path = {});
    // A map holding only "en" encodes as a bare string, anything else as an object.
    Json toJson() const;

    friend bool operator==(const TranslatableString&, const TranslatableString&) = default;
};

size_t qHash(const TranslatableString& text, size_t seed = 0);

}  // namespace QuivyxCore
