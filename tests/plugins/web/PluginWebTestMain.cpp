#include "ui/Appearance.h"
#include "ui/web/LocalPageView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One application with the web engine prepared as main() does, a private home, animations off.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    LocalPageView::prepareProcess();
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    AppearanceManager::setAccentColorOverride(QColor(0, 122, 255));
    AppearanceManager::setReduceTransparencyOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
