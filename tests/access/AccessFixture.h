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
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

// One application object for the executable: the probe's callers resume through the main
// thread's event loop, and the permission window needs widgets.
inline QApplication& accessTestApp()
{
    return testApplication<QApplication>("access_tests");
}

// Every probe operation submitted so far has finished and its caller has resumed (the probe runs
// in order of arrival and callers resume in that order on the main thread).
// A pasteboard item holding each (type, data) pair.
inline PasteboardItem pasteboardItem(const QList<QPair<QString, QByteArray>>& entries)
{
    PasteboardItem i;
    for (const auto& [type, data] : entries) i.setData(type, data);
    return i;
}

inline void settleProbe()
{
    awaitTask(AXMenuCommandProbe::shared().run([](AXMenuCommandProbe&) { return true; }));
}

// The fake desktop on a virtual clock.
class AccessTest : public ::testing::Test {
protected:
    AccessTest()
    {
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

// The fake desktop with a temporary directory of its own (TMPDIR) and a runtime folder of its own
// inside it (XDG_RUNTIME_DIR), where the private resource folders are made.
class AccessTestWithTemporaryFolder : public AccessTest {
protected:
    AccessTestWithTemporaryFolder()
        : oldTmp(qgetenv("TMPDIR")),
          oldRuntime(qgetenv("XDG_RUNTIME_DIR")),
          hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        QDir().mkdir(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TMPDIR", tmp.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtimeFolder().toUtf8());
    }
    ~AccessTestWithTemporaryFolder() override
    {
        qputenv("TMPDIR", oldTmp);
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString runtimeFolder() const { return tmp.path() + "/run"; }
    QString resourcesFolder() const { return runtimeFolder() + "/quivyx/QuivyxSelectedResources"; }

    QTemporaryDir tmp;
    QByteArray oldTmp, oldRuntime;
    bool hadRuntime;
};
