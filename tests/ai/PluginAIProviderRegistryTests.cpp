#include "AITestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(PluginAIProviderRegistryTest, LookupsByNameAliasAndAccountKey)
{
    AIStoreFixture f;
    const std::pair<std::optional<QString>, std::optional<QString>> byName[] = {
        {std::nullopt, "openai"},   {QString(), "openai"},
        {"   ", "openai"},          {"OPENAI-CODEX", "codex"},
        {"Claude", "anthropic"},    {"lmstudio", "lm-studio"},
        {"LM Studio", "lm-studio"}, {"custom_endpoint", "custom-endpoint"},
        {"nobody", std::nullopt},
    };
    for (const auto& [name, expected] : byName) {
        const auto profile = f.registry->profileForNameOrAlias(name);
        EXPECT_EQ(profile ? std::optional<QString>(profile->identifier) : std::nullopt, expected)
            << name.value_or("<none>").toStdString();
    }
    const std::pair<QString, std::optional<QString>> byAccount[] = {
        {"openai-codex", "codex"}, {"codex", std::nullopt}, {"OPENAI", "openai"}, {"  ", std::nullopt}};
    for (const auto& [key, expected] : byAccount) {
        const auto profile = f.registry->profileForCredentialProvider(key);
        EXPECT_EQ(profile ? std::optional<QString>(profile->identifier) : std::nullopt, expected) << key.toStdString();
    }
}

TEST(PluginAIProviderRegistryTest, StoredApiModeAppliesOnlyToCustomEndpoints)
{
    AIStoreFixture f;
    auto custom = apiKeyRecord("custom-endpoint", "k");
    custom.apiMode = PluginAIProviderAPIMode::openAIResponses;
    custom.baseURLString = QStringLiteral("https://llm.example.net/v1/");
    ASSERT_TRUE(f.store->saveCredential(custom));
    auto deepseek = apiKeyRecord("deepseek", "k");
    deepseek.apiMode = PluginAIProviderAPIMode::openAIResponses;
    ASSERT_TRUE(f.store->saveCredential(deepseek));

    EXPECT_EQ(f.registry->profileForNameOrAlias(QStringLiteral("custom"))->apiMode,
              PluginAIProviderAPIMode::openAIResponses);
    EXPECT_EQ(f.registry->profileForCredentialProvider("custom-endpoint")->apiMode,
              PluginAIProviderAPIMode::openAIResponses);
    EXPECT_EQ(f.registry->profileForNameOrAlias(QStringLiteral("deepseek"))->apiMode,
              PluginAIProviderAPIMode::openAIChatCompletions);
    EXPECT_EQ(f.registry->profiles().last().apiMode, PluginAIProviderAPIMode::openAIChatCompletions);

    const QVariantMap script = f.registry->scriptDictionary(f.builtIn("custom-endpoint"), {});
    EXPECT_EQ(script.size(), 25);
    EXPECT_EQ(script.value("apiMode").toString(), QStringLiteral("openai_responses"));
    EXPECT_EQ(script.value("defaultAPIMode").toString(), QStringLiteral("openai_chat_completions"));
    EXPECT_EQ(script.value("globalCredentialAPIMode").toString(), QStringLiteral("openai_responses"));
    EXPECT_EQ(script.value("host").toString(), QStringLiteral("127.0.0.1"));
    // The account line shows the stored endpoint's host.
    EXPECT_EQ(f.registry->accountSummary(f.builtIn("custom-endpoint")).host, QStringLiteral("llm.example.net"));
}

TEST(PluginAIProviderRegistryTest, SummariesAndConfiguredAccounts)
{
    AIStoreFixture f;
    EXPECT_EQ(f.registry->accountSummaries().size(), 20);
    for (const auto& dictionary : f.registry->scriptProfileDictionaries({}))
        EXPECT_FALSE(dictionary.value("isGlobalCredentialConfigured").toBool());
    EXPECT_TRUE(f.registry->configuredAccountSummaries().isEmpty());

    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("lm-studio", "")));
    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("deepseek", "")));
    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("anthropic", "sk-ant")));
    QStringList configured;
    for (const auto& summary : f.registry->configuredAccountSummaries()) configured.append(summary.identifier);
    EXPECT_EQ(configured, (QStringList{"anthropic", "lm-studio"}));

    const auto deepseek = f.registry->accountSummary(f.builtIn("deepseek"));
    EXPECT_TRUE(deepseek.hasCredentialRecord);
    EXPECT_FALSE(deepseek.isConfigured);
    EXPECT_TRUE(deepseek.isEnabled);
    EXPECT_EQ(deepseek.host, QStringLiteral("api.deepseek.com"));
    EXPECT_EQ(deepseek.sourceDescription, QStringLiteral("manual-api-key"));
}

TEST(PluginAIProviderRegistryTest, DeclaredPluginHostsMatchAtDotBoundaries)
{
    const QStringList supported{"api.openai.com", "platform.openai.com"};
    const std::pair<QStringList, bool> cases[] = {
        {{}, true},
        {{"  ", ""}, true},
        {{"  API.OPENAI.COM "}, true},
        {{"eu.api.openai.com"}, true},
        {{"openai.com"}, true},
        {{"notopenai.com"}, false},
        {{"*.api.openai.com"}, true},
        {{"example.org"}, false},
    };
    for (const auto& [declared, expected] : cases)
        EXPECT_EQ(PluginAIProviderRegistry::supportsDeclaredPluginHosts(declared, supported), expected)
            << declared.join(',').toStdString();
    // A wildcard of a supported host does not cover that host's own subdomains.
    EXPECT_FALSE(PluginAIProviderRegistry::supportsDeclaredPluginHosts({"*.openai.com"}, {"api.openai.com"}));
}

// The accounts "OpenAI", "open-ai" and "openai" are one keyring account; a listed account reads,
// moves and deletes as itself.
TEST(PluginAIProviderRegistryTest, AccountKeysFoldAndListedAccountsRoundTrip)
{
    AIStoreFixture f;
    auto record = apiKeyRecord("OpenAI", "k1");
    ASSERT_TRUE(f.store->saveCredential(record));
    EXPECT_EQ(f.store->loadCredential("open-ai").value().apiKey, QStringLiteral("k1"));
    EXPECT_EQ(f.store->loadCredential("openai").value().apiKey, QStringLiteral("k1"));
    const auto listed = KeychainHelper::shared().allAIProviderCredentials(false);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].providerIdentifier, QStringLiteral("openai"));
    EXPECT_EQ(f.store->loadCredential(listed[0].providerIdentifier).value().apiKey, QStringLiteral("k1"));
    f.setCloudSync(true);
    EXPECT_EQ(KeychainHelper::shared().allAIProviderCredentials(false).size(), 0);
    EXPECT_EQ(KeychainHelper::shared().allAIProviderCredentials(true)[0].providerIdentifier, QStringLiteral("openai"));
    EXPECT_TRUE(KeychainHelper::shared().deleteAIProviderCredential(listed[0].providerIdentifier, true));
    EXPECT_EQ(f.store->loadCredential("OpenAI"), std::nullopt);
}

}  // namespace
