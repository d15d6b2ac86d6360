#include "foundation/Localization.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <mutex>

namespace {
struct Table {
    std::mutex mutex;
    QHash<QString, QString> english;
};
Table& table()
{
    static Table t;
    return t;
}
}

QString localized(const char* keyOrEnglish)
{
    const QString translated = QCoreApplication::translate("Quivyx", keyOrEnglish);
    if (translated != QLatin1String(keyOrEnglish)) return translated;
    const QString key = QString::fromUtf8(keyOrEnglish);
    const QString english = Localization::english(key);
    return english.isNull() ? key : english;
}

QString localized(const QString& keyOrEnglish)
{
    const QByteArray utf8 = keyOrEnglish.toUtf8();
    return localized(utf8.constData());
}

QString localizedFormat(const char* keyOrEnglish, const QStringList& args)
{
    QString text = localized(keyOrEnglish);
    for (const QString& arg : args) text = text.arg(arg);
    return text;
}

namespace Localization {

void addEnglish(const std::vector<std::pair<const char*, const char*>>& entries)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [key, text] : entries) t.english.insert(QString::fromUtf8(key), QString::fromUtf8(text));
}

QString english(const QString& key)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.english.value(key);
}

QString currentLanguage() { return QLocale().bcp47Name(); }

}
