#include "ui/Appearance.h"
#ifdef QUIVYX_WEB_TESTS
#include "ui/web/LocalPageView.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

// One QApplication for every widget test, a private home, animations off so every frame is the
// final one.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef QUIVYX_WEB_TESTS
    // The web engine's scheme and switches exist before the application object, as in main().
    LocalPageView::prepareProcess();
    std::vector<char*> appArgv(argv, argv + argc);
    std::vector<QByteArray> engineArguments;
    for (const QString& argument : LocalPageView::engineArguments()) engineArguments.push_back(argument.toLocal8Bit());
    for (QByteArray& argument : engineArguments) appArgv.push_back(argument.data());
    appArgv.push_back(nullptr);
    int appArgc = int(appArgv.size()) - 1;
    QApplication app(appArgc, appArgv.data());
#else
    QApplication app(argc, argv);
#endif
    UiAnimations::setEnabled(false);
    AppearanceManager::setAccentColorOverride(QColor(0, 122, 255));
    AppearanceManager::setReduceTransparencyOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
