#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "TestOutput.h"

// The fake desktop (one 1920 × 1080 screen, panel of 25 at the top) on a virtual clock.
class FeedbackTest : public ::testing::Test {
protected:
    FeedbackTest() { platform.install(); }

    // Delivers queued main-queue work without moving the clock.
    void settle()
    {
        QCoreApplication::processEvents();
        clock.scheduler.runDue();
        QCoreApplication::processEvents();
    }
    void advance(Duration by)
    {
        clock.scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // Saves the window's picture for a look by eye; returns the path.
    static QString grab(QWidget* window, const QString& name)
    {
        QDir().mkpath(testEnvironmentPath("QUIVYX_FEEDBACK_GRABS"));
        const QString path = (testEnvironmentPath("QUIVYX_FEEDBACK_GRABS") + QStringLiteral("/%1.png")).arg(name);
        window->grab().save(path);
        return path;
    }

    FakePlatform platform;
    ScopedVirtualScheduler clock;
};
