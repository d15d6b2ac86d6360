#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "foundation/Json.h"

// A translation language: "auto" for detection, else an underscore locale identifier ("zh_CN").
// Equal, hashed and identified by its code. Stored as {"code": code}.
struct TranslationLanguage {
    QString code;

    bool operator==(const TranslationLanguage&) const = default;

    static TranslationLanguage autoDetect() { return {QStringLiteral("auto")}; }
    // The 21 concrete languages, in the order of every target menu.
    static const QList<TranslationLanguage>& supportedLanguages();
    // Auto followed by the supported languages.
    static const QList<TranslationLanguage>& sourceLanguages();
    // "auto", or a supported code compared exactly.
    static std::optional<TranslationLanguage> fromCode(const QString& code);
    QString displayName() const;
    // From the first preferred system language ("en" when there is none).
    static QString defaultTargetLanguage();
    static QString defaultTargetLanguage(const QStringList& preferredLanguages);
    // The supported code of a detected language code ("de", "zh-Hans"); "en_US" otherwise.
    static QString localeIdentifier(const QString& detected);

    Json toJson() const { return Json{{"code", code}}; }
    // "code" is required and must be text; other keys are ignored.
    static std::optional<TranslationLanguage> fromJson(const Json& json);
};

inline size_t qHash(const TranslationLanguage& language, size_t seed = 0) noexcept
{
    return qHash(language.code, seed);
}
