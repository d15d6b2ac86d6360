// The account list of the AI provider settings: one summary per built-in account, each reading its
// keyring record afresh. Half of the twenty accounts hold a record (API keys and one OAuth login).
// With the session's gnome-keyring (run under scripts/test-env) and with the in-memory keychain.
#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/BuiltInProviderProfiles.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/x11/SecretServiceKeychain.h"
#include "settings/KeychainHelper.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

QCoreApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "ai_accounts_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void accountSummaries(benchmark::State& state, Keychain& keychain)
{
    benchApp();
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    const Platform previous = Platform::current();
    Platform services = previous;
    services.keychain = &keychain;
    Platform::install(services);
    UserDefaults& defaults =
        UserDefaults::suite(QStringLiteral("bench.ai.") + QUuid::createUuid().toString(QUuid::Id128));
    PluginAIProviderCredentialStore store(defaults, KeychainHelper::shared());
    PluginAIProviderRegistry registry(builtInPluginAIProviderProfiles(), store);
    int index = 0;
    QStringList stored;
    for (const auto& profile : builtInPluginAIProviderProfiles()) {
        if (index++ % 2) continue;
        PluginAIProviderStoredCredential record;
        record.kind = profile.authType == PluginAIProviderAuthType::oauthExternal
                          ? PluginAIProviderStoredCredential::Kind::oauthExternal
                          : PluginAIProviderStoredCredential::Kind::apiKey;
        record.providerIdentifier = profile.credentialProviderIdentifier;
        record.providerDisplayName = profile.displayName;
        record.apiKey = QStringLiteral("sk-bench-") + profile.identifier;
        record.accessToken = record.apiKey;
        record.refreshToken = QStringLiteral("refresh");
        store.saveCredential(record);
        stored.append(profile.credentialProviderIdentifier);
    }
    for (auto _ : state) {
        const auto summaries = registry.accountSummaries();
        if (summaries.size() != 20) state.SkipWithError("not twenty accounts");
        benchmark::DoNotOptimize(summaries);
    }
    for (const QString& account : stored) {
        KeychainHelper::shared().deleteAIProviderCredential(account, false);
        KeychainHelper::shared().deleteAIProviderCredential(account, true);
    }
    Platform::install(previous);
}

void BM_AccountSummariesGnomeKeyring(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        state.SkipWithError("needs the session of scripts/test-env");
        return;
    }
    SecretServiceKeychain keychain(10.0);
    accountSummaries(state, keychain);
}

void BM_AccountSummariesInMemory(benchmark::State& state)
{
    FakeKeychain keychain;
    accountSummaries(state, keychain);
}

}  // namespace

BENCHMARK(BM_AccountSummariesGnomeKeyring)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AccountSummariesInMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
