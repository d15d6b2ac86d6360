#include "core/TranslatableString.h"

#include "core/CoreCoding.h"
#include "foundation/UserDefaults.h"

#include <QHash>

namespace QuivyxCore {

QString TranslatableString::localizedValue() const
{
    QString language = QStringLiteral("en");
    const QStringList languages = UserDefaults::standard().stringArrayForKey(QStringLiteral("AppleLanguages"));
    if (!languages.isEmpty()) {
        const QStringList pieces = languages.first().split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) language = pieces.first();
    }
    auto it = translations.constFind(language);
    if (it != translations.constEnd()) return it.value();
    return fallbackValue();
}

QString TranslatableString::fallbackValue() const
{
    auto it = translations.constFind(QStringLiteral("en"));
    if (it != translations.constEnd()) return it.value();
    if (translations.isEmpty()) return QString();
    return translations.first();
}

TranslatableString TranslatableString::fromJson(const Json& json, const QString& path)
{
    if (json.is_string()) return TranslatableString(QString::fromStdString(json.get_ref<const std::string&>()));
    return TranslatableString(Coding::stringMap(json, path));
}

Json TranslatableString::toJson() const
{
    if (translations.size() == 1 && translations.firstKey() == QLatin1String("en"))
        return Coding::toJson(translations.first());
    return Coding::toJson(translations);
}

size_t qHash(const TranslatableString& text, size_t seed)
{
    QtPrivate::QHashCombine combine;
    for (auto it = text.translations.begin(); it != text.translations.end(); ++it) {
        seed = combine(seed, it.key());
        seed = combine(seed, it.value());
    }
    return seed;
}

}  // namespace QuivyxCore
