#include "ui/Appearance.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One application for every bubble test, a private home (stored settings start empty) and
// animations off, so every frame is the final one.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    AppearanceManager::setAccentColorOverride(QColor(0, 122, 255));
    AppearanceManager::setReduceTransparencyOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
