#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <functional>

// One QApplication for the whole test program (created on first use, on the xcb platform when
// the test runs with a display).
inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "platform_desktop_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Processes events until `condition` holds or `seconds` pass. Tests only: waits on real programs.
inline bool waitUntil(const std::function<bool()>& condition, double seconds = 10.0) {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
