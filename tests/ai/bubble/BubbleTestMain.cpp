#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One application for every bubble test and a private home, so stored settings start empty.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
