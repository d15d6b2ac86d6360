#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

// One application object for the whole test executable (the scheduler and queues need one).
inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "foundation_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A private QUIVYX_HOME for one test.
class TemporaryHome {
public:
    TemporaryHome()
    {
        previous_ = qgetenv("QUIVYX_HOME");
        qputenv("QUIVYX_HOME", dir_.path().toUtf8());
    }
    ~TemporaryHome() { qputenv("QUIVYX_HOME", previous_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
