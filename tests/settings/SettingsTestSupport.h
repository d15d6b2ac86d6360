#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"
#include "settings/PreferencesManager.h"

inline QCoreApplication& settingsTestApp()
{
    return testApplication("settings_tests");
}

// Every notification posted while it lives, by name, in order.
class NotificationRecorder {
public:
    NotificationRecorder()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(QString(), [this](const Notification& n) {
            if (n.name.startsWith(QStringLiteral("com.Quivyx.")) || n.name.startsWith(QStringLiteral("com.tarnel.")))
                names.append(n.name);
            last = n;
        });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    void clear() { names.clear(); }

    QStringList names;
    Notification last;

private:
    NotificationCenter::Token m_token = 0;
};

// A private home, a virtual clock, an in-memory keychain and fresh suites for one test.
class SettingsFixture {
public:
    SettingsFixture()
    {
        settingsTestApp();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        Platform services = Platform::current();
        previous = services;
        services.keychain = &keychain;
        Platform::install(services);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        suite = &UserDefaults::suite(QStringLiteral("test.settings.") + id);
        standard = &UserDefaults::suite(QStringLiteral("test.standard.") + id);
    }
    ~SettingsFixture() { Platform::install(previous); }

    // The store over the fixture's suites (created on first use, after the test seeded them).
    PreferencesManager& prefs()
    {
        if (!manager) manager = std::make_unique<PreferencesManager>(*suite, *standard);
        return *manager;
    }

    QTemporaryDir home;
    ScopedVirtualScheduler clock;
    FakeKeychain keychain;
    Platform previous;
    UserDefaults* suite = nullptr;
    UserDefaults* standard = nullptr;
    std::unique_ptr<PreferencesManager> manager;
};
