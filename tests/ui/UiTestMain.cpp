#include "ui/Appearance.h"
#ifdef QUIVYX_WEB_TESTS
#include "ui/web/LocalPageView.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One QApplication for every widget test, a private home, animations off so every frame is the
// final one.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef QUIVYX_WEB_TESTS
    // The web engine's scheme and switches are set before the application object, as in main().
    LocalPageView::prepareProcess();
#endif
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    AppearanceManager::setAccentColorOverride(QColor(0, 122, 255));
    AppearanceManager::setReduceTransparencyOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
