#pragma once

#include "TestPatience.h"
#include "foundation/TestSupport.h"
#include "platform/AccessibilityService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <functional>

// One QApplication for the whole test program (created on first use, on the xcb platform when
// the test runs with a display).
inline QApplication& testApplication()
{
    return testApplication<QApplication>("platform_desktop_test");
}

// Processes events until `condition` holds or `seconds` pass. Tests only: waits on real programs.
inline bool waitUntil(const std::function<bool()>& condition, double seconds = 10.0)
{
    QDeadlineTimer deadline(qint64(seconds * testPatience * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Processes events for `ms` milliseconds, for tests that check nothing more happens.
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Runs a tool to its end while our event loop keeps going (it may talk to our own windows).
inline QString runToolProcessingEvents(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QString xdotool(const QStringList& arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments);
}

// The focused element of the frontmost application once its role is `role` (Tab moves the focus
// on); null when it never comes within `seconds`.
inline AXElementRef waitForFocusedRole(AccessibilityService& accessibility, const QString& role, double seconds = 20)
{
    AXElementRef found;
    waitUntil(
        [&] {
            auto value =
                accessibility.copyAttributeValue(accessibility.systemWide(), QStringLiteral("AXFocusedUIElement"));
            if (value.ok() && value.value.get<AXElementRef>()) {
                auto current =
                    accessibility.copyAttributeValue(*value.value.get<AXElementRef>(), QStringLiteral("AXRole"));
                if (current.ok() && current.value.get<QString>() && *current.value.get<QString>() == role) {
                    found = *value.value.get<AXElementRef>();
                    return true;
                }
            }
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            return false;
        },
        seconds);
    return found;
}
