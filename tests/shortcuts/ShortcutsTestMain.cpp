#include <QApplication>
#include <gtest/gtest.h>

// The application ends with main, so Qt frees its font caches (and the fontconfig patterns they
// hold) before the process ends.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
