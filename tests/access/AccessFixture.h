#pragma once

#include "access/AXMenuCommandProbe.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"

#include <QApplication>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

// One application object for the executable: the probe's callers resume through the main
// thread's event loop, and the permission window needs widgets.
inline QApplication& accessTestApp() {
    return testApplication<QApplication>("access_tests");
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

// The fake desktop with a temporary directory of its own (TMPDIR), where the private resource
// folders are made.
class AccessTestWithTemporaryFolder : public AccessTest {
protected:
    AccessTestWithTemporaryFolder() : oldTmp(qgetenv("TMPDIR")) { qputenv("TMPDIR", tmp.path().toUtf8()); }
    ~AccessTestWithTemporaryFolder() override { qputenv("TMPDIR", oldTmp); }
    QString resourcesFolder() const {
        return tmp.path() + "/quivyx-" + QString::number(::getuid()) + "/QuivyxSelectedResources";
    }

    QTemporaryDir tmp;
    QByteArray oldTmp;
};
