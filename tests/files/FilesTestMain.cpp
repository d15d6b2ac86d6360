#include "ui/Appearance.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    AppearanceManager::setReduceTransparencyOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
