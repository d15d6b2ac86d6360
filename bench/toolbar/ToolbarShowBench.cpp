// From a captured selection handed to the toolbar coordinator to the panel on screen, with 50
// plug-in actions whose availability answers at once, through the real action engine, presenter
// and views. The configured toolbar delay is 0. Reported: median and 99th percentile, and the
// same split into gathering the actions and building and showing the panel.
#include "actions/ActionEngine.h"
#include "platform/fake/FakePlatform.h"
#include "plugins/model/Plugin.h"
#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarCoordinator.h"
#include "toolbar/ToolbarViewController.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

class BenchPluginAction : public QuivyxAction, public IsPluginAction {
public:
    BenchPluginAction(std::shared_ptr<const Plugin> plugin, PluginAction info, QString id)
        : m_plugin(std::move(plugin)), m_info(std::move(info)), m_id(std::move(id))
    {}
    QString identifier() const override { return m_id; }
    QString title() const override { return m_info.title.localizedValue(); }
    std::optional<QString> iconName() const override { return m_info.icon; }
    std::shared_ptr<const Plugin> plugin() const override { return m_plugin; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext) override { co_return; }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override { co_return ActionAvailability{true, false}; }
    std::shared_ptr<const Plugin> pluginOfAction() const override { return m_plugin; }
    const PluginAction& actionInfo() const override { return m_info; }

private:
    std::shared_ptr<const Plugin> m_plugin;
    PluginAction m_info;
    QString m_id;
};

struct Percentiles {
    double median = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double> micros)
{
    if (micros.empty()) return {};
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

void installFiftyPluginActions()
{
    QList<std::shared_ptr<const Plugin>> plugins;
    static const char* icons[] = {"doc.on.doc", "magnifyingglass", "globe", "link", "sparkles"};
    for (int p = 0; p < 10; ++p) {
        auto plugin = std::make_shared<Plugin>();
        plugin->manifest.identifier = QStringLiteral("com.example.bench%1").arg(p);
        plugin->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Bench %1").arg(p));
        for (int a = 0; a < 5; ++a) {
            PluginAction action;
            action.title = QuivyxCore::TranslatableString(QStringLiteral("Action %1-%2").arg(p).arg(a));
            action.icon = QString::fromLatin1(icons[a]);
            action.script = QStringLiteral("main.js");
            action.extensionKind = PluginExtensionKind::textAction;
            plugin->manifest.actions.append(action);
        }
        plugins.append(plugin);
    }
    PluginActionProvider provider;
    provider.plugins = [plugins] { return plugins; };
    provider.makeJavaScriptAction = [](std::shared_ptr<const Plugin> p, const PluginAction& info) -> QuivyxActionPtr {
        return std::make_shared<BenchPluginAction>(p, info, p->id() + QLatin1Char('.') + info.englishTitle());
    };
    provider.isConfigured = [](const QString&) { return true; };
    ActionEngine::shared().setPluginActionProvider(provider);
    ActionEngine::shared().reloadActions();
}

void BM_ToolbarShowFiftyPluginActions(benchmark::State& state)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    installFiftyPluginActions();
    ToolbarCoordinatorServices services = ToolbarCoordinatorServices::standard();
    std::vector<double> total, gathering, presenting;
    Clock::time_point gathered;
    auto contextual = services.contextualActions;
    services.contextualActions = [&, contextual](TextContent content) -> QCoro::Task<QList<QuivyxActionPtr>> {
        auto task = contextual(std::move(content));
        QList<QuivyxActionPtr> actions = co_await task;
        gathered = Clock::now();
        co_return actions;
    };
    ToolbarCoordinator coordinator(services);
    TextContent content;
    content.text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    content.frame = QRectF(300, 400, 200, 18);
    content.bundleID = QStringLiteral("org.example.editor");
    int shownActions = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        coordinator.show(ToolbarSource::direct(content));
        auto* presenter = dynamic_cast<NativeToolbarPresenter*>(coordinator.currentPresenter());
        while (!presenter || !presenter->isPanelVisible()) {
            QCoreApplication::processEvents();
            presenter = dynamic_cast<NativeToolbarPresenter*>(coordinator.currentPresenter());
        }
        const Clock::time_point end = Clock::now();
        total.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        gathering.push_back(std::chrono::duration<double, std::micro>(gathered - start).count());
        presenting.push_back(std::chrono::duration<double, std::micro>(end - gathered).count());
        shownActions = int(presenter->toolbarViewController()->itemViews().size());
        state.PauseTiming();
        coordinator.hide();
        QCoreApplication::processEvents();  // the old items are deleted here, off the clock
        state.ResumeTiming();
    }
    const Percentiles t = percentiles(total), g = percentiles(gathering), p = percentiles(presenting);
    state.counters["items"] = shownActions;
    state.counters["median_us"] = t.median;
    state.counters["p99_us"] = t.p99;
    state.counters["gather_median_us"] = g.median;
    state.counters["present_median_us"] = p.median;
    state.counters["present_p99_us"] = p.p99;
}
BENCHMARK(BM_ToolbarShowFiftyPluginActions)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    FakePlatform platform;
    platform.install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
