// The network authorization's stored-grant path with 1,000 grants in the store: a request that no
// silent rule allows, found by its grant (the store read, the grant's use time refreshed and the
// store written back), and the store rewrite on its own.
#include "foundation/UserDefaults.h"
#include "plugins/PluginNetworkAuthorizationManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBenchGrants = 1000;

struct GrantBench {
    QTemporaryDir home;
    std::shared_ptr<Plugin> plugin = std::make_shared<Plugin>();
    std::unique_ptr<PluginNetworkAuthorizationManager> manager;
    PluginNetworkGrantStore store;

    GrantBench()
    {
        static int argc = 1;
        static char name[] = "plugins_netauth_bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        plugin->manifest.identifier = QStringLiteral("com.example.bench");
        plugin->packageChecksum = QString(64, QLatin1Char('a'));
        manager = std::make_unique<PluginNetworkAuthorizationManager>(
            UserDefaults::suite(QStringLiteral("netauth-bench")), [this](const QString&) { return plugin; },
            [](const PluginNetworkAuthorizationDialogContext&) { return PluginNetworkAuthorizationDecision::deny; });
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kBenchGrants; ++i) {
            const QString host = QStringLiteral("host%1.example.com").arg(i);
            store.insert(PluginNetworkGrantCoding::hostGrantKey(plugin->id(), *plugin->packageChecksum, host),
                         {plugin->id(), *plugin->packageChecksum, host, QStringLiteral("*.example.com"),
                          QStringLiteral("https"), now, now});
        }
        manager->saveGrants(store);
    }
};

GrantBench& grantBench()
{
    static GrantBench bench;
    return bench;
}

void BM_AuthorizeHostStoredGrant(benchmark::State& state)
{
    GrantBench& bench = grantBench();
    const QUrl url(QStringLiteral("https://host500.example.com/search?q=1"));  // a query: never silent
    for (auto _ : state) {
        const bool allowed = bench.manager->authorizeHost(bench.plugin, url, QStringLiteral("fetch"), std::nullopt);
        if (!allowed) state.SkipWithError("not allowed by its grant");
        benchmark::DoNotOptimize(allowed);
    }
}
BENCHMARK(BM_AuthorizeHostStoredGrant)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GrantStoreRewrite(benchmark::State& state)
{
    GrantBench& bench = grantBench();
    for (auto _ : state) bench.manager->saveGrants(bench.store);
}
BENCHMARK(BM_GrantStoreRewrite)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The rewrite reaching the disk: the defaults suite's file written at once.
void BM_GrantStoreRewriteToDisk(benchmark::State& state)
{
    GrantBench& bench = grantBench();
    UserDefaults& defaults = UserDefaults::suite(QStringLiteral("netauth-bench"));
    for (auto _ : state) {
        bench.manager->saveGrants(bench.store);
        defaults.synchronize();
    }
}
BENCHMARK(BM_GrantStoreRewriteToDisk)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A store read by a process that has not read it yet.
void BM_GrantStoreDecode(benchmark::State& state)
{
    const QByteArray data = PluginNetworkGrantCoding::encode(grantBench().store);
    for (auto _ : state) benchmark::DoNotOptimize(PluginNetworkGrantCoding::decode(data));
}
BENCHMARK(BM_GrantStoreDecode)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
