#include "translation/model/TranslationLanguage.h"

#include <QLocale>

#include "foundation/Localization.h"

const QList<TranslationLanguage>& TranslationLanguage::supportedLanguages()
{
    static const QList<TranslationLanguage> languages = [] {
        QList<TranslationLanguage> list;
        for (const char* code :
             {"ar_AE", "de_DE", "en_US", "en_GB", "es_ES", "fr_FR", "hi_IN", "id_ID", "it_IT", "ja_JP", "ko_KR",
              "nl_NL", "pl_PL", "pt_BR", "ru_RU", "th_TH", "tr_TR", "uk_UA", "vi_VN", "zh_CN", "zh_TW"})
            list.append({QString::fromLatin1(code)});
        return list;
    }();
    return languages;
}

const QList<TranslationLanguage>& TranslationLanguage::sourceLanguages()
{
    static const QList<TranslationLanguage> languages = QList<TranslationLanguage>{autoDetect()} + supportedLanguages();
    return languages;
}

std::optional<TranslationLanguage> TranslationLanguage::fromCode(const QString& code)
{
    if (code == QStringLiteral("auto")) return autoDetect();
    for (const TranslationLanguage& language : supportedLanguages())
        if (language.code == code) return language;
    return std::nullopt;
}

QString TranslationLanguage::displayName() const
{
    if (code == QStringLiteral("auto")) return localized("Auto Detect");
    const QLocale locale(code);
    if (locale.language() == QLocale::C) return code;
    QString name = QLocale().languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory && code.contains(u'_'))
        name += QStringLiteral(" (") + QLocale().territoryToString(locale.territory()) + u')';
    return name.isEmpty() ? code : name;
}

QString TranslationLanguage::defaultTargetLanguage(const QStringList& preferredLanguages)
{
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    static const std::pair<QStringList, const char*> table[] = {
        {{"zh-Hans", "zh_CN"}, "zh_CN"},
        {{"zh-Hant", "zh_TW"}, "zh_TW"},
        {{"ja"}, "ja_JP"},
        {{"ko"}, "ko_KR"},
        {{"de"}, "de_DE"},
        {{"fr"}, "fr_FR"},
        {{"es"}, "es_ES"},
        {{"it"}, "it_IT"},
        {{"pt"}, "pt_BR"},
        {{"ru"}, "ru_RU"},
    };
    for (const auto& [prefixes, result] : table)
        for (const QString& prefix : prefixes)
            if (first.startsWith(prefix)) return QString::fromLatin1(result);
    return QStringLiteral("en_US");
}

QString TranslationLanguage::defaultTargetLanguage()
{
    return defaultTargetLanguage(QLocale::system().uiLanguages());
}

QString TranslationLanguage::localeIdentifier(const QString& detected)
{
    static const std::pair<const char*, const char*> table[] = {
        {"ar", "ar_AE"},      {"de", "de_DE"}, {"en", "en_US"},      {"es", "es_ES"}, {"fr", "fr_FR"}, {"hi", "hi_IN"},
        {"id", "id_ID"},      {"it", "it_IT"}, {"ja", "ja_JP"},      {"ko", "ko_KR"}, {"nl", "nl_NL"}, {"pl", "pl_PL"},
        {"pt", "pt_BR"},      {"ru", "ru_RU"}, {"th", "th_TH"},      {"tr", "tr_TR"}, {"uk", "uk_UA"}, {"vi", "vi_VN"},
        {"zh-Hans", "zh_CN"}, {"zh", "zh_CN"}, {"zh-Hant", "zh_TW"},
    };
    for (const auto& [from, to] : table)
        if (detected == QLatin1String(from)) return QString::fromLatin1(to);
    return QStringLiteral("en_US");
}

std::optional<TranslationLanguage> TranslationLanguage::fromJson(const Json& json)
{
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find("code");
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return TranslationLanguage{QString::fromStdString(it->get<std::string>())};
}
