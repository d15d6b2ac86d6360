#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>

#include "foundation/TestSupport.h"
#include "platform/Platform.h"
#include "platform/x11/SecretServiceKeychain.h"
#include "settings/KeychainHelper.h"

// Against the gnome-keyring of scripts/test-env's session bus.
namespace {

QCoreApplication& app()
{
    return testApplication("settings_keychain_tests");
}

class RealKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        previous = Platform::current();
        Platform services = previous;
        services.keychain = &keychain;
        Platform::install(services);
        plugin = QStringLiteral("test") + QUuid::createUuid().toString(QUuid::Id128);
    }
    void TearDown() override
    {
        KeychainHelper::shared().deleteAllPluginSecrets(plugin);
        Platform::install(previous);
    }

    SecretServiceKeychain keychain{10.0};
    Platform previous;
    QString plugin;
};

TEST_F(RealKeychain, PluginSecretsSaveReadListRestoreDelete)
{
    const auto& h = KeychainHelper::shared();
    ASSERT_TRUE(h.savePluginSecret("first", "api:key", plugin, QStringLiteral("Plug"), QStringLiteral("Key")))
        << KeychainStatus::message(KeychainHelper::lastStatus()).toStdString();
    ASSERT_TRUE(h.savePluginSecret(QStringLiteral("zweite \u00fc"), "api:key", plugin));
    EXPECT_EQ(h.readString(KeychainHelper::pluginSecretService, KeychainHelper::pluginSecretAccount(plugin, "api:key"),
                           false),
              QStringLiteral("zweite \u00fc"));
    int mine = 0;
    for (const auto& s : h.allPluginSecrets())
        if (s.pluginIdentifier == plugin) {
            ++mine;
            EXPECT_EQ(s.key, "api:key");
        }
    EXPECT_EQ(mine, 1);
    h.restorePluginSecrets({{plugin, "other", "restored"}});
    EXPECT_EQ(
        h.readString(KeychainHelper::pluginSecretService, KeychainHelper::pluginSecretAccount(plugin, "other"), false),
        QStringLiteral("restored"));
    EXPECT_TRUE(h.deletePluginSecret("api:key", plugin));
    EXPECT_FALSE(h.readString(KeychainHelper::pluginSecretService,
                              KeychainHelper::pluginSecretAccount(plugin, "api:key"), false));
    h.deleteAllPluginSecrets(plugin);
    EXPECT_FALSE(
        h.readString(KeychainHelper::pluginSecretService, KeychainHelper::pluginSecretAccount(plugin, "other"), false));
}

TEST_F(RealKeychain, DeviceOnlyAndSynchronizableItemsCoexist)
{
    const auto& h = KeychainHelper::shared();
    ASSERT_TRUE(h.saveAIProviderCredential("device", plugin, "Provider", false));
    ASSERT_TRUE(h.saveAIProviderCredential("synced", plugin, "Provider", true));
    EXPECT_EQ(h.readAIProviderCredential(plugin, false), QStringLiteral("device"));
    EXPECT_EQ(h.readAIProviderCredential(plugin, true), QStringLiteral("synced"));
    EXPECT_TRUE(h.deleteAIProviderCredential(plugin, false));
    EXPECT_FALSE(h.readAIProviderCredential(plugin, false));
    EXPECT_EQ(h.readAIProviderCredential(plugin, true), QStringLiteral("synced"));
    EXPECT_TRUE(h.deleteAIProviderCredential(plugin, true));
}

TEST_F(RealKeychain, EveryListedProviderAccountReadsAndDeletesAsItself)
{
    const auto& h = KeychainHelper::shared();
    // Spellings that fold into two accounts of this test's own: plugin + "alpha" and plugin + "beta".
    const QStringList identifiers = {QStringLiteral(" ") + plugin.toUpper() + QStringLiteral("-Alpha "),
                                     plugin + QStringLiteral(".beta"), plugin + QStringLiteral("_ALPHA")};
    for (const QString& identifier : identifiers)
        ASSERT_TRUE(h.saveAIProviderCredential(QStringLiteral("key of ") + identifier, identifier, "", false));
    QList<KeychainAIProviderCredentialItem> mine;
    for (const auto& item : h.allAIProviderCredentials(false))
        if (item.providerIdentifier.startsWith(plugin)) mine.append(item);
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].providerIdentifier, plugin + QStringLiteral("alpha"));
    EXPECT_EQ(mine[0].value, QStringLiteral("key of ") + identifiers[2]);
    EXPECT_EQ(mine[1].providerIdentifier, plugin + QStringLiteral("beta"));
    for (const auto& item : mine) {
        EXPECT_EQ(h.readAIProviderCredential(item.providerIdentifier, false), item.value);
        EXPECT_TRUE(h.deleteAIProviderCredential(item.providerIdentifier, false));
        EXPECT_FALSE(h.readAIProviderCredential(item.providerIdentifier, false));
    }
    for (const auto& item : h.allAIProviderCredentials(false))
        EXPECT_FALSE(item.providerIdentifier.startsWith(plugin)) << item.providerIdentifier.toStdString();
}

}  // namespace
