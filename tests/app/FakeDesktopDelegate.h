#pragma once

#include "app/AppDelegate.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

#include <gtest/gtest.h>

#include <QList>

// A delegate launched on the fake desktop. Each fixture keeps one fake platform for the whole
// executable (installing one sets process-wide singletons), hence the fixture as parameter.
template <class Fixture>
class FakeDesktopDelegateTest : public ::testing::Test {
protected:
    static FakePlatform* sharedPlatform()
    {
        static FakePlatform* instance = new FakePlatform;
        return instance;
    }
    // The virtual clock, the first application (the editor, pid 100) in front, a status area, the
    // fake platform installed by the launch, and Quivyx enabled.
    void prepareFakeDesktop(const QList<RunningApplication>& applications = {
                                FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor")})
    {
        Scheduler::install(&clock);
        platform->workspace().setApplications(applications);
        platform->workspace().setFrontmost(100, false);
        delegate.setTrayAvailability([] { return true; });
        delegate.setPlatformInstaller([this] {
            platform->install();
            return std::shared_ptr<void>();
        });
        PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
    }

    VirtualScheduler clock;
    FakePlatform* platform = sharedPlatform();
    AppDelegate delegate{{QStringLiteral("quivyx")}};
};
