#pragma once

#include "access/AXMenuCommandProbe.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"

#include <QApplication>
#include <QEventLoop>

#include <exception>
#include <optional>

#include <gtest/gtest.h>

// One application object for the executable: the probe's callers resume through the main
// thread's event loop, and the permission window needs widgets.
inline QApplication& accessTestApp() {
    static int argc = 1;
    static char name[] = "access_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance())
                                        ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                        : new QApplication(argc, argv);
    return *instance;
}

namespace AccessTestDetail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T>& task, std::optional<T>& value, std::exception_ptr& error, QEventLoop& loop,
                        bool& done) {
    try {
        T result = co_await task;
        value.emplace(std::move(result));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace AccessTestDetail

// Runs the main thread's event loop until the task finished; its exception is rethrown.
template <class T>
T awaitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    AccessTestDetail::drive(task, value, error, loop, done);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

// Every probe operation submitted so far has finished and its caller has resumed (the probe runs
// in order of arrival and callers resume in that order on the main thread).
inline void settleProbe() {
    awaitTask(AXMenuCommandProbe::shared().run([](AXMenuCommandProbe&) { return true; }));
}

// The fake desktop on a virtual clock.
class AccessTest : public ::testing::Test {
protected:
    AccessTest() {
        accessTestApp();
        platform.install();
    }
    // No probe work may outlive the fakes it reads.
    ~AccessTest() override { settleProbe(); }
    FakeAccessibility& ax() { return platform.accessibility(); }
    FakePasteboard& pb() { return platform.pasteboard(); }
    FakeKeyPoster& keys() { return platform.keyPoster(); }
    FakeWorkspace& workspace() { return platform.workspace(); }

    ScopedVirtualScheduler clock;
    FakePlatform platform;
};
