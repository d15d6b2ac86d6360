#pragma once

#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/BuiltInProviderProfiles.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"
#include "settings/KeychainHelper.h"
#include "settings/PreferencesKeys.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

inline QCoreApplication& aiTestApp()
{
    return testApplication("ai_tests");
}

// Every AI provider notification posted while it lives.
class AINotificationRecorder {
public:
    AINotificationRecorder()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(QString(), [this](const Notification& n) {
            if (n.name.startsWith(QStringLiteral("com.Quivyx.pluginAIProvider"))) posted.append(n);
        });
    }
    ~AINotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    QStringList names() const
    {
        QStringList list;
        for (const auto& n : posted) list.append(n.name);
        return list;
    }
    QList<Notification> posted;

private:
    NotificationCenter::Token m_token = 0;
};

// A private home, a virtual clock, a keychain (in memory unless given) and a fresh shared suite.
class AIStoreFixture {
public:
    explicit AIStoreFixture(Keychain* keychainOverride = nullptr)
    {
        aiTestApp();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        previous = Platform::current();
        Platform services = previous;
        services.keychain = keychainOverride ? keychainOverride : &fakeKeychain;
        Platform::install(services);
        defaults = &UserDefaults::suite(QStringLiteral("test.ai.") + QUuid::createUuid().toString(QUuid::Id128));
        clock.scheduler.setNow(QDateTime(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC));
        store = std::make_unique<PluginAIProviderCredentialStore>(*defaults, KeychainHelper::shared());
        registry = std::make_unique<PluginAIProviderRegistry>(builtInPluginAIProviderProfiles(), *store);
    }
    ~AIStoreFixture()
    {
        registry.reset();
        store.reset();
        Platform::install(previous);
    }

    void setCloudSync(bool enabled, std::optional<bool> secureConfigurations = std::nullopt)
    {
        defaults->set(PreferencesKey::cloudSyncEnabled, enabled);
        if (secureConfigurations)
            defaults->set(PreferencesKey::cloudSyncSecureConfigurationsEnabled, *secureConfigurations);
        NotificationCenter::defaultCenter().post(SettingsNotification::cloudSyncPreferenceDidChange);
        store->refreshQueue().sync([] {});
        clock.scheduler.runDue();
    }
    // Raw keyring text of an account's item.
    std::optional<QString> itemText(const QString& account, bool synchronizable) const
    {
        return KeychainHelper::shared().readString(KeychainHelper::aiProviderService, account, synchronizable);
    }
    void putItem(const QString& account, const QString& text, bool synchronizable)
    {
        KeychainHelper::shared().saveAIProviderCredential(text, account, account, synchronizable);
    }
    const PluginAIProviderProfile& builtIn(const QString& identifier) const
    {
        for (const auto& profile : builtInPluginAIProviderProfiles())
            if (profile.identifier == identifier) return profile;
        std::abort();
    }

    QTemporaryDir home;
    ScopedVirtualScheduler clock;
    FakeKeychain fakeKeychain;
    Platform previous;
    UserDefaults* defaults = nullptr;
    std::unique_ptr<PluginAIProviderCredentialStore> store;
    std::unique_ptr<PluginAIProviderRegistry> registry;
};

inline PluginAIProviderStoredCredential apiKeyRecord(const QString& account, const QString& key)
{
    PluginAIProviderStoredCredential record;
    record.providerIdentifier = account;
    record.providerDisplayName = account;
    record.apiKey = key;
    record.source = QStringLiteral("manual-api-key");
    record.isEnabled = true;
    return record;
}

inline PluginAIProviderStoredCredential oauthRecord(const QString& account, const QString& access,
                                                    const std::optional<QString>& refresh,
                                                    std::optional<QDateTime> expiresAt)
{
    PluginAIProviderStoredCredential record;
    record.kind = PluginAIProviderStoredCredential::Kind::oauthExternal;
    record.providerIdentifier = account;
    record.providerDisplayName = account;
    record.accessToken = access;
    record.refreshToken = refresh;
    record.expiresAt = expiresAt;
    record.source = QStringLiteral("oauth-pkce-loopback");
    record.isEnabled = true;
    return record;
}
