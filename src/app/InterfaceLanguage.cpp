#include "app/InterfaceLanguage.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList InterfaceLanguage::translationFolders()
{
    const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return {QStringLiteral(":/translations"), exeDir + QStringLiteral("/translations"),
            QStringLiteral("/usr/share/quivyx/translations")};
}

QStringList InterfaceLanguage::shippedTranslations()
{
    QStringList ids;
    for (const QString& folder : translationFolders()) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("quivyx_*.qm")}, QDir::Files);
        for (const QString& file : files) {
            const QString id = file.mid(7, file.size() - 7 - 3).replace(QLatin1Char('_'), QLatin1Char('-'));
            if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
        }
    }
    return ids;
}

QString InterfaceLanguage::applyBeforeApplication()
{
    PreferencesManager::setShippedTranslations(shippedTranslations());
    UserDefaults& standard = UserDefaults::standard();
    PreferencesManager::applyAppLanguageOverride(sharedDefaults(), standard);
    // Nothing on Linux reads the standard defaults' language list by itself: read it back.
    const QStringList languages = standard.stringArrayForKey(PreferencesKey::AppleLanguages);
    if (languages.isEmpty() || languages.first().isEmpty()) return {};
    QLocale::setDefault(QLocale(languages.first()));
    return languages.first();
}

void InterfaceLanguage::installTranslators(QCoreApplication& app)
{
    const QLocale locale;
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    for (const QString& folder : translationFolders()) {
        auto* ours = new QTranslator(&app);
        if (ours->load(locale, QStringLiteral("quivyx"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(ours);
            break;
        }
        delete ours;
    }
}
