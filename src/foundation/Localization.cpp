#include "foundation/Localization.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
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

// The words table: a macOS place named in an English text → the common name of its Linux
// counterpart. A phrase matches whole words, with its case as written here; a longer phrase wins
// over a shorter one. iCloud is our own cloud sync on screen; the Trash keeps its name. Command,
// Option and Control become this desktop's key names only where they name the key ("Control+",
// "left Option", "Option-click"), never in other uses of the words.
const std::pair<const char*, const char*> linuxWords[] = {
    {"System Settings", "Settings"},
    {"this Mac", "this computer"},
    {"Macs", "computers"},
    {"Finder", "Files"},
    {"iCloud Keychain", "the keyring"},
    {"Keychain", "keyring"},
    {"keychain", "keyring"},
    {"the Dock", "the dock"},
    {"iCloud Sync", "Cloud Sync"},
    {"iCloud Checkup", "Cloud Checkup"},
    {"iCloud Drive", "cloud folders"},
    {"an iCloud", "a cloud"},
    {"iCloud", "Cloud"},
    {"requires macOS 14 or later", "is not available in this build"},
    {"macOS sharing services", "the desktop's sharing services"},
    {"Command+", "Ctrl+"},
    {"Command-", "Ctrl+"},
    {"Command-click", "Ctrl-click"},
    {"Command key", "Ctrl key"},
    {"left Command", "left Ctrl"},
    {"right Command", "right Ctrl"},
    {"Option+", "Alt+"},
    {"Option-", "Alt+"},
    {"Option-click", "Alt-click"},
    {"Option key", "Alt key"},
    {"left Option", "left Alt"},
    {"right Option", "right Alt"},
    {"Control+", "Super+"},
    {"Control-", "Super+"},
    {"Control-click", "Super-click"},
    {"Control key", "Super key"},
    {"left Control", "left Super"},
    {"right Control", "right Super"},
};

struct Words {
    QHash<QString, QString> counterparts;
    QRegularExpression pattern;
};

const Words& words()
{
    static const Words w = [] {
        Words result;
        QStringList phrases;
        for (const auto& [mac, counterpart] : linuxWords) {
            const QString phrase = QString::fromUtf8(mac);
            result.counterparts.insert(phrase, QString::fromUtf8(counterpart));
            phrases << QRegularExpression::escape(phrase) +
                           (phrase.back().isLetterOrNumber() ? QStringLiteral("\\b") : QString());
        }
        std::sort(phrases.begin(), phrases.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        result.pattern = QRegularExpression(QStringLiteral("\\b(?:") + phrases.join(u'|') + u')');
        return result;
    }();
    return w;
}
}  // namespace

QString localized(const char* keyOrEnglish)
{
    const QString translated = QCoreApplication::translate("Quivyx", keyOrEnglish);
    if (translated != QLatin1String(keyOrEnglish)) return translated;
    const QString key = QString::fromUtf8(keyOrEnglish);
    const QString english = Localization::english(key);
    return Localization::linuxWording(english.isNull() ? key : english);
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

QString linuxWording(const QString& text)
{
    const Words& w = words();
    QString result;
    qsizetype done = 0;
    for (auto it = w.pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(text).mid(done, m.capturedStart() - done);
        result += w.counterparts.value(m.captured());
        done = m.capturedEnd();
    }
    if (done == 0) return text;
    result += QStringView(text).mid(done);
    return result;
}

QString currentLanguage()
{
    return QLocale().bcp47Name();
}

}  // namespace Localization
