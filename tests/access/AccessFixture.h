#pragma once

#include "foundation/Scheduler.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"

#include <gtest/gtest.h>

// The fake desktop on a virtual clock.
class AccessTest : public ::testing::Test {
protected:
    AccessTest() { platform.install(); }
    FakeAccessibility& ax() { return platform.accessibility(); }
    FakePasteboard& pb() { return platform.pasteboard(); }
    FakeKeyPoster& keys() { return platform.keyPoster(); }
    FakeWorkspace& workspace() { return platform.workspace(); }

    ScopedVirtualScheduler clock;
    FakePlatform platform;
};
