// The chat proxy: the Codex stream collector behind the byte line splitter, fed a 20 MB stream in
// 16 KB chunks; and one plug-in chat call (preparation and execution) against a loopback provider,
// with twenty stored accounts of 200 cached models each, beside a bare exchange with the same server.
#include "FakeAIProvider.h"
#include "TestSupport.h"

#include "ai/PluginAIImageGenerationRegistry.h"
#include "ai/PluginAIModelValidation.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/PluginAIProviderProxy.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/BuiltInProviderProfiles.h"
#include "ai/model/PluginAICodexSSECollector.h"
#include "foundation/HttpLineSplitter.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"
#include "settings/KeychainHelper.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {
QCoreApplication& chatBenchApp()
{
    static int argc = 1;
    static char name[] = "ai_chat_proxy_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Deltas of about deltaBytes each (Latin, an accented letter and a CJK character).
QByteArray chatBenchStream(qsizetype bytes, qsizetype deltaBytes)
{
    QByteArray stream;
    stream.reserve(bytes + 4096);
    const QByteArray delta = QByteArray(deltaBytes - 8, 'a') + " \u00e9\u4e2d ";
    int n = 0;
    while (stream.size() < bytes)
        stream +=
            "event: response.output_text.delta\r\ndata: {\"type\":\"response.output_text.delta\",\"item_id\":\"m" +
            QByteArray::number(n++ % 7) + "\",\"delta\":\"" + delta + "\"}\r\n\r\n";
    stream +=
        "data: {\"type\":\"response.completed\",\"response\":{\"status\":\"completed\"}}\r\n\r\ndata: [DONE]\r\n\r\n";
    return stream;
}

void BM_CodexStreamCollector(benchmark::State& state)
{
    const QByteArray stream = chatBenchStream(20 << 20, state.range(0));
    constexpr qsizetype chunk = 16 << 10;
    for (auto _ : state) {
        PluginAICodexSSECollector collector;
        HttpLineSplitter splitter(8 << 20);
        auto line = [&collector](QByteArrayView text) { collector.consumeLine(text); };
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            splitter.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)), line);
        splitter.finish(line);
        collector.flushEvent();
        auto text = collector.resultText();
        auto final = collector.finalResponse();
        if (!text || !final) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_CodexStreamCollector)
    ->Arg(56)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class ChatBenchPlugins : public PluginAIPluginLookup {
public:
    std::optional<PluginInfo> plugin(const QString& identifier) const override
    {
        return PluginInfo{identifier, {{"api_key", "Key", true}}};
    }
    std::optional<QStringList> allowedProviders(const QString&, PluginAIUseCase) const override
    {
        return QStringList{"openai", "anthropic"};
    }
};

class ChatBenchConsent : public PluginAIProviderProxyAuthorizer {
public:
    bool authorizeProviderProxy(const Request&) const override { return true; }
};

// One proxy over an in-memory keychain with twenty stored accounts of 200 cached models each.
struct ChatBenchWorld {
    ChatBenchWorld()
    {
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        previous = Platform::current();
        Platform services = previous;
        services.keychain = &keychain;
        Platform::install(services);
        defaults = &UserDefaults::suite(QStringLiteral("bench.chat.") + QUuid::createUuid().toString(QUuid::Id128));
        store = std::make_unique<PluginAIProviderCredentialStore>(*defaults, KeychainHelper::shared());
        QList<PluginAIProviderProfile> profiles;
        for (auto profile : builtInPluginAIProviderProfiles()) {
            profile.baseURLString = server.url(QStringLiteral("/v1")).toString();
            profiles.append(profile);
        }
        registry = std::make_unique<PluginAIProviderRegistry>(profiles, *store);
        discovery = std::make_unique<PluginAIProviderModelDiscovery>(*defaults, *registry, *store);
        images = std::make_unique<PluginAIImageGenerationRegistry>(*registry, *discovery);
        validation = std::make_unique<PluginAIModelValidation>(*registry, *discovery, *images);
        proxy = std::make_unique<PluginAIProviderProxy>(*registry, *store, *validation, plugins, consent,
                                                        KeychainHelper::shared());
        for (const auto& summary : registry->accountSummaries()) {
            PluginAIProviderStoredCredential record;
            record.providerIdentifier = summary.identifier;
            record.providerDisplayName = summary.displayName;
            record.apiKey = QStringLiteral("sk-bench-") + summary.identifier;
            record.isEnabled = true;
            store->saveCredential(record);
            QList<PluginAIProviderModelSummary> models;
            for (int i = 0; i < 200; ++i)
                models.append(
                    {QStringLiteral("model-%1").arg(i),
                     QStringLiteral("Model %1").arg(i),
                     {i % 10 ? PluginAIProviderModelCapability::text : PluginAIProviderModelCapability::image},
                     {QStringLiteral("text")}});
            discovery->storeModels(models, summary.identifier);
        }
    }
    ~ChatBenchWorld() { Platform::install(previous); }

    QCoreApplication& app = chatBenchApp();  // first: the server below needs it
    QTemporaryDir home;
    FakeKeychain keychain;
    Platform previous;
    UserDefaults* defaults = nullptr;
    FakeAIProvider server;
    ChatBenchPlugins plugins;
    ChatBenchConsent consent;
    std::unique_ptr<PluginAIProviderCredentialStore> store;
    std::unique_ptr<PluginAIProviderRegistry> registry;
    std::unique_ptr<PluginAIProviderModelDiscovery> discovery;
    std::unique_ptr<PluginAIImageGenerationRegistry> images;
    std::unique_ptr<PluginAIModelValidation> validation;
    std::unique_ptr<PluginAIProviderProxy> proxy;
};

const QByteArray chatBenchAnswer =
    R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant","content":"Hello from the bench"},"finish_reason":"stop"}],"usage":{"prompt_tokens":12,"completion_tokens":5}})";

void BM_ChatCallThroughTheProxy(benchmark::State& state)
{
    static ChatBenchWorld world;
    const QVariantMap options{{"provider", "openai"},
                              {"model", "model-7"},
                              {"temperature", 0.2},
                              {"messages", QVariantList{QVariantMap{{"role", "system"}, {"content", "Be brief."}},
                                                        QVariantMap{{"role", "user"}, {"content", "Say hello."}}}}};
    for (auto _ : state) {
        world.server.enqueue({200, "application/json", chatBenchAnswer});
        const auto context = world.proxy->prepareChatRequest(QStringLiteral("com.bench.chat"), options, false);
        const QVariantMap result = awaitTask(world.proxy->performChatRequest(context, true));
        if (!result.contains(QStringLiteral("normalized"))) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_ChatCallThroughTheProxy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

const QVariantMap chatBenchOptions{
    {"provider", "openai"},
    {"model", "model-7"},
    {"temperature", 0.2},
    {"messages", QVariantList{QVariantMap{{"role", "system"}, {"content", "Be brief."}},
                              QVariantMap{{"role", "user"}, {"content", "Say hello."}}}}};

// Preparation alone: plug-in, provider, consent, credential, model check, body and headers.
void BM_ChatPreparation(benchmark::State& state)
{
    static ChatBenchWorld world;
    for (auto _ : state) {
        const auto context = world.proxy->prepareChatRequest(QStringLiteral("com.bench.chat"), chatBenchOptions, false);
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_ChatPreparation)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same exchange without the proxy: what the server and the URL loading cost by themselves.
void BM_BareExchangeWithTheServer(benchmark::State& state)
{
    static ChatBenchWorld world;
    for (auto _ : state) {
        world.server.enqueue({200, "application/json", chatBenchAnswer});
        HttpRequest request;
        request.url = world.server.url(QStringLiteral("/v1/chat/completions"));
        request.method = "POST";
        request.body = R"({"model":"model-7","messages":[{"role":"user","content":"Say hello."}]})";
        const HttpResponse response = awaitTask(HttpClient::shared().send(request));
        if (response.statusCode != 200) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_BareExchangeWithTheServer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
}  // namespace
