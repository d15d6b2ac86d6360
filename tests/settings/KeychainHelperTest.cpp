#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "settings/KeychainConfigurationValueStore.h"
#include "settings/KeychainHelper.h"
#include "settings/SharedPluginConfigurationStorage.h"
#include "settings/UserDefaultsConfigurationValueStore.h"

namespace {

const KeychainHelper& helper()
{
    return KeychainHelper::shared();
}

TEST(KeychainHelperLogic, LabelsAndAccounts)
{
    EXPECT_EQ(pluginSecretItemLabels("p", std::nullopt, std::nullopt).first, "Quivyx - p - Secret");
    EXPECT_EQ(pluginSecretItemLabels("p", QStringLiteral(" Name "), QStringLiteral("  ")),
              std::make_pair(QStringLiteral("Quivyx - Name - Secret"),
                             QStringLiteral("Stored securely for Quivyx plugin Name")));
    EXPECT_EQ(parsePluginSecretAccount("plugin:a:b:c"), std::make_pair(QStringLiteral("a"), QStringLiteral("b:c")));
    for (const char* bad : {"plugin::x", "plugin:x:", "plugin:x", "other:a:b"})
        EXPECT_FALSE(parsePluginSecretAccount(bad)) << bad;

    EXPECT_EQ(aiProviderItemLabels("openai", " ", true).first, "Quivyx - AI Provider - openai");
    EXPECT_EQ(aiProviderItemLabels("openai", "OpenAI", false).second,
              "Stored securely on this computer for Quivyx provider account OpenAI");
    EXPECT_EQ(aiProviderItemLabels("openai", "Finder", true).second,
              "Synced securely through the keyring for Quivyx provider account Finder");
}

TEST(KeychainHelperLogic, ProviderAccountNames)
{
    const struct {
        QString identifier;
        QString account;
    } cases[] = {
        {"openai", "openai"},
        {"OpenAI", "openai"},  // the spellings of one provider share its account
        {"open-ai", "openai"},
        {" \tOPEN.AI\n", "openai"},
        {"azure_openai 2", "azureopenai2"},
        {"--", "unknown"},
        {"", "unknown"},
        {" \n ", "unknown"},
        {"unknown", "unknown"},
        {QStringLiteral("Ünïcode9"), QStringLiteral("ünïcode9")},
        {QStringLiteral("通义千问-Max"), QStringLiteral("通义千问max")},
        {QStringLiteral("Groq \u0661\u0662"), QStringLiteral("groq\u0661\u0662")},  // Arabic-Indic digits
        {QStringLiteral("E\u0301clair"), QStringLiteral("e\u0301clair")},           // a letter with a combining accent
        {QStringLiteral("\U0001D400I"), QStringLiteral("\U0001D400i")},             // a letter outside the BMP
        {QStringLiteral("a\U0001F600b"), QStringLiteral("ab")},                     // an emoji is neither
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeAIProviderIdentifier(c.identifier), c.account) << c.identifier.toStdString();
        EXPECT_EQ(normalizeAIProviderIdentifier(c.account), c.account) << c.account.toStdString();
    }
}

TEST(KeychainHelperLogic, EveryListedProviderAccountReadsAndDeletesAsItself)
{
    SettingsFixture f;
    for (const char* identifier : {" Open-AI ", "Mistral.ai", "--"})
        ASSERT_TRUE(helper().saveAIProviderCredential(QStringLiteral("key of ") + identifier, identifier, "", false));
    const auto listed = helper().allAIProviderCredentials(false);
    QStringList accounts;
    for (const auto& item : listed) accounts << item.providerIdentifier;
    EXPECT_EQ(accounts, (QStringList{"mistralai", "openai", "unknown"}));
    for (const auto& item : listed) {
        EXPECT_EQ(helper().readAIProviderCredential(item.providerIdentifier, false), item.value)
            << item.providerIdentifier.toStdString();
        EXPECT_TRUE(helper().deleteAIProviderCredential(item.providerIdentifier, false));
        EXPECT_FALSE(helper().readAIProviderCredential(item.providerIdentifier, false))
            << item.providerIdentifier.toStdString();
    }
    EXPECT_TRUE(f.keychain.items().isEmpty());
}

TEST(KeychainHelperLogic, PluginSecretsAgainstTheKeychainRules)
{
    SettingsFixture f;
    EXPECT_TRUE(helper().savePluginSecret("v1", "b:c", "a"));
    EXPECT_TRUE(helper().savePluginSecret("v2", "b:c", "a", QStringLiteral("Alpha"), QStringLiteral("Token")));
    ASSERT_EQ(f.keychain.items().size(), 1);
    const KeychainItem item = f.keychain.items().first();
    EXPECT_EQ(item.account, "plugin:a:b:c");
    EXPECT_EQ(item.label, "Quivyx - Alpha - Token");
    EXPECT_EQ(item.accessGroup, KeychainHelper::accessGroup);
    EXPECT_FALSE(item.synchronizable);
    EXPECT_EQ(item.accessible, KeychainAccessibility::whenUnlockedThisDeviceOnly);
    EXPECT_EQ(helper().readString(KeychainHelper::pluginSecretService, "plugin:a:b:c", false), QStringLiteral("v2"));

    EXPECT_TRUE(helper().savePluginSecret("", "b:c", "a"));
    EXPECT_TRUE(helper().savePluginSecret("", "b:c", "a"));
    EXPECT_TRUE(f.keychain.items().isEmpty());

    // A ":" in the identifier is refused, so "a" never reaches the secrets of "a:b".
    EXPECT_FALSE(helper().savePluginSecret("x", "k", "a:b"));
    helper().savePluginSecret("1", "k", "ab");
    helper().savePluginSecret("2", "k", "abc");
    helper().savePluginSecret("3", "k2", "ab");
    helper().deleteAllPluginSecrets("ab");
    const auto left = helper().allPluginSecrets();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].pluginIdentifier, "abc");

    helper().savePluginSecret("x", "k", "beta");
    helper().savePluginSecret("y", "k", "Alpha");
    helper().savePluginSecret("z", "k2", "alpha");
    helper().savePluginSecret("w", "k1", "alpha");
    QStringList order;
    for (const auto& s : helper().allPluginSecrets()) order << s.pluginIdentifier + "/" + s.key;
    EXPECT_EQ(order.last(), "beta/k");
    EXPECT_TRUE(order.indexOf("alpha/k1") < order.indexOf("alpha/k2"));
    EXPECT_TRUE(helper().hasPluginSecrets());

    helper().restorePluginSecrets({{"r", "key", "val"}, {"r", "empty", ""}});
    EXPECT_EQ(helper().readString(KeychainHelper::pluginSecretService, "plugin:r:key", false), QStringLiteral("val"));
    EXPECT_FALSE(helper().readString(KeychainHelper::pluginSecretService, "plugin:r:empty", false));
}

TEST(KeychainHelperLogic, AIProviderClassesAreSeparate)
{
    SettingsFixture f;
    EXPECT_TRUE(helper().saveAIProviderCredential("  two spaces", "OpenAI", "Open AI", false));
    EXPECT_TRUE(helper().saveAIProviderCredential("synced", "OpenAI", "", true));
    EXPECT_EQ(helper().readAIProviderCredential("OpenAI", false), QStringLiteral("  two spaces"));
    EXPECT_EQ(helper().readAIProviderCredential("OpenAI", true), QStringLiteral("synced"));
    EXPECT_EQ(helper().allAIProviderCredentials(true).size(), 1);
    EXPECT_TRUE(helper().saveAIProviderCredential(" \n ", "OpenAI", "", false));
    EXPECT_FALSE(helper().readAIProviderCredential("OpenAI", false));
    EXPECT_EQ(helper().readAIProviderCredential("OpenAI", true), QStringLiteral("synced"));
}

TEST(KeychainHelperLogic, UnavailableKeychainLosesNothing)
{
    SettingsFixture f;
    helper().savePluginSecret("keep", "k", "p");
    f.keychain.setFailure(KeychainStatus::notAvailable);
    EXPECT_FALSE(helper().savePluginSecret("new", "k", "p"));
    EXPECT_EQ(KeychainHelper::lastStatus(), KeychainStatus::notAvailable);
    EXPECT_FALSE(helper().deletePluginSecret("k", "p"));
    EXPECT_FALSE(helper().readString(KeychainHelper::pluginSecretService, "plugin:p:k", false));
    EXPECT_TRUE(helper().allPluginSecrets().isEmpty());
    f.keychain.setFailure(KeychainStatus::interactionNotAllowed);  // a locked collection
    EXPECT_FALSE(helper().saveAIProviderCredential("x", "p", "", false));
    f.keychain.setFailure(KeychainStatus::success);
    EXPECT_EQ(helper().readString(KeychainHelper::pluginSecretService, "plugin:p:k", false), QStringLiteral("keep"));

    // With no keychain service at all, the same.
    Platform none = Platform::current();
    none.keychain = nullptr;
    Platform::install(none);
    EXPECT_FALSE(helper().savePluginSecret("new", "k", "p"));
    EXPECT_EQ(KeychainHelper::lastStatus(), KeychainStatus::notAvailable);
}

using namespace QuivyxCore;

TEST(ConfigurationStores, KeychainStoreStatuses)
{
    SettingsFixture f;
    KeychainConfigurationValueStore store("svc", QStringLiteral("group"));
    EXPECT_FALSE(store.value("missing"));
    store.removeValue("missing");
    store.setValue("one", "k");
    store.setValue("two", "k");
    ASSERT_EQ(f.keychain.items().size(), 1);
    EXPECT_EQ(f.keychain.items()[0].accessible, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(store.value("k"), QStringLiteral("two"));
    f.keychain.setFailure(KeychainStatus::interactionNotAllowed);
    try {
        store.value("k");
        ADD_FAILURE();
    } catch (const ConfigurationValueStoreError& e) {
        EXPECT_EQ(e, ConfigurationValueStoreError::keychain("read", KeychainStatus::interactionNotAllowed));
    }
    f.keychain.setFailure(KeychainStatus::success);
    KeychainItem bad = f.keychain.items()[0];
    bad.data = QByteArray("\xff\xfe", 2);
    f.keychain.setItems({bad});
    EXPECT_THROW(store.value("k"), ConfigurationValueStoreError);
}

TEST(ConfigurationStores, SharedStorageMigratesLazily)
{
    SettingsFixture f;
    UserDefaults& shared = *f.suite;
    UserDefaults& legacy = *f.standard;
    auto sharedStore = std::make_shared<UserDefaultsConfigurationValueStore>(shared);
    auto secureStore = std::make_shared<KeychainConfigurationValueStore>(
        "cn.corvane.quivyx.shared-plugin-configuration", QStringLiteral("shared-group"));
    auto legacyRegular = std::make_shared<UserDefaultsConfigurationValueStore>(legacy);
    auto legacySecure = std::make_shared<KeychainConfigurationValueStore>("Quivyx", std::nullopt);
    SharedPluginConfigurationStorage storage(sharedStore, secureStore, {legacyRegular}, {legacySecure});

    shared.set("plugin.p.k", QStringLiteral("short"));
    EXPECT_EQ(storage.value("k", "p", false), QStringLiteral("short"));
    EXPECT_EQ(shared.object("plugin.p.config.k").toString(), "short");
    EXPECT_FALSE(shared.hasStoredValue("plugin.p.k"));

    legacySecure->setValue("old-secret", "com.quivyx.plugin.p.s");
    legacy.set("plugin.p.config.s", QStringLiteral("plain"));
    EXPECT_EQ(storage.value("s", "p", true), QStringLiteral("old-secret"));
    EXPECT_EQ(secureStore->value("plugin.p.config.s"), QStringLiteral("old-secret"));
    EXPECT_FALSE(legacySecure->value("com.quivyx.plugin.p.s"));
    EXPECT_FALSE(legacy.hasStoredValue("plugin.p.config.s"));

    legacy.set("plugin.p.t", QStringLiteral("legacy"));
    storage.setValue("", "t", "p", false);
    EXPECT_EQ(shared.object("plugin.p.config.t").toString(), "");
    EXPECT_FALSE(legacy.hasStoredValue("plugin.p.t"));

    // An unverified migration keeps every legacy copy.
    legacy.set("plugin.p.u", QStringLiteral("keep"));
    f.keychain.setFailure(KeychainStatus::notAvailable);
    EXPECT_EQ(storage.value("u", "p", true), QStringLiteral("keep"));
    EXPECT_TRUE(legacy.hasStoredValue("plugin.p.u"));
    f.keychain.setFailure(KeychainStatus::success);

    shared.set("plugin.q.config.n", qint64(42));
    EXPECT_EQ(storage.value("n", "q", false), QStringLiteral("42"));
}

}  // namespace
