#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The interface language of the process: the in-app choice is copied into the standard defaults'
// "AppleLanguages" before the application object exists, and read back from there to set the
// locale and install the translators before any text is made.
class InterfaceLanguage {
public:
    // Languages with a shipped translation (quivyx_<id>.qm in a translation folder).
    static QStringList shippedTranslations();
    // Runs the settings' override, then sets the default locale from "AppleLanguages". Returns
    // the chosen identifier, empty when the desktop's languages apply.
    static QString applyBeforeApplication();
    // Installs Qt's and Quivyx's translators for the current default locale.
    static void installTranslators(QCoreApplication& app);
    static QStringList translationFolders();
};
