// The AI side learns a plug-in's settings and allowed providers from the manifests the manager loaded.
#include "ai/PluginAIPluginLookup.h"
#include "app/AppPluginServices.h"
#include "app/AppWebWarmUp.h"
#include "foundation/AppGroupContainer.h"
#include "plugins/PluginManager.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "foundation/Scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(AppPluginServices, TheAILookupReadsTheLoadedManifests)
{
    const QString folder = sharedPluginsDirectoryURL().toLocalFile();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray manifest = R"({"identifier":"org.example.ai","name":"AI","author":"A","description":"D",)"
                                R"("version":"1.0","actions":[{"title":"Go","script":"main.js"}],)"
                                R"("ai":{"useCase":"textGeneration","allowedProviders":["openai","Anthropic"]},)"
                                R"("configuration":[{"key":"token","label":"API Token","type":"secure"},)"
                                R"({"key":"tone","label":"Tone","type":"string"}]})";
    QFile file(QDir(folder).filePath("ai.quivyxx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DeterministicZipWriter::makeArchive(
        {{"manifest.json", manifest}, {"main.js", "function performAction() {}"}}, QuivyxSourceLimits::standard));
    file.close();

    AppPluginServices::install();
    bool loaded = false;
    PluginManager::shared().loadPlugins([&loaded](const PluginList&) { loaded = true; });
    while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const PluginAIPluginLookup& lookup = PluginAIPluginLookup::shared();
    const auto plugin = lookup.plugin("org.example.ai");
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->configuration.size(), 2);
    EXPECT_EQ(plugin->configuration[0].key, "token");
    EXPECT_EQ(plugin->configuration[0].label, "API Token");
    EXPECT_TRUE(plugin->configuration[0].isSecure);
    EXPECT_FALSE(plugin->configuration[1].isSecure);
    EXPECT_EQ(lookup.allowedProviders("org.example.ai", PluginAIUseCase::textGeneration),
              (QStringList{"openai", "Anthropic"}));
    // No configuration for that use case, and plug-ins that are not loaded, give nothing.
    EXPECT_FALSE(lookup.allowedProviders("org.example.ai", PluginAIUseCase::imageGeneration));
    EXPECT_FALSE(lookup.plugin("org.example.other"));
    EXPECT_FALSE(lookup.plugin("ORG.EXAMPLE.AI"));
    QFile::remove(file.fileName());
}

// File panels keep the plug-in's windows open through the consent dialog's hold.
TEST(AppPluginServices, FilePanelsGetTheOutsideClickHold)
{
    PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler = nullptr;
    AppPluginServices::install();
    const auto& hold = PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler;
    ASSERT_TRUE(hold);
    // No window of that plug-in: begin and end pass over nothing.
    hold("org.example.none", true);
    hold("org.example.none", false);
}

// The web part is warmed a while after a load found a plug-in with a page it had not warmed for:
// never for plug-ins without one, nor again for a reload of the same ones.
TEST(AppPluginServices, WarmsTheWebPartOnlyForANewPluginPage)
{
    ScopedVirtualScheduler clock;
    int warmed = 0;
    const std::function<void()> original = AppWebWarmUp::warmUp();
    AppWebWarmUp::warmUp() = [&warmed] { ++warmed; };
    const QString folder = sharedPluginsDirectoryURL().toLocalFile();
    ASSERT_TRUE(QDir().mkpath(folder));
    AppPluginServices::install();
    QStringList written;
    const auto installAndLoad = [&](const QString& identifier, const QString& ui) {
        QuivyxSourceFileMap files;
        files.insert("manifest.json",
                     QStringLiteral(R"({"identifier":"%1","name":"N","author":"A","description":"D","version":"1.0",)"
                                    R"("actions":[{"title":"Go","script":"main.js"}]%2})")
                         .arg(identifier, ui)
                         .toUtf8());
        files.insert("main.js", "function performAction() {}");
        files.insert("ui/index.html", "<body></body>");
        QFile file(QDir(folder).filePath(identifier + ".quivyxx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
        file.close();
        written << file.fileName();
        bool loaded = false;
        PluginManager::shared().loadPlugins([&loaded](const PluginList&) { loaded = true; });
        while (!loaded) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            clock.scheduler.runDue();
        }
    };
    const struct {
        QString identifier;
        QString ui;
        int warmedAfter;
    } steps[] = {
        {"org.example.warm.nopage", "", 0},
        {"org.example.warm.page", R"(,"ui":{"main":"ui/index.html"})", 1},
        // A reload that finds the same page (here: a plug-in without one added).
        {"org.example.warm.nopage2", "", 1},
        {"org.example.warm.page2", R"(,"ui":{"main":"ui/index.html"})", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.identifier.toStdString());
        const int before = warmed;
        installAndLoad(step.identifier, step.ui);
        clock.scheduler.advance(fromSeconds(AppWebWarmUp::delay - 0.5));
        EXPECT_EQ(warmed, before);
        clock.scheduler.advance(1s);
        EXPECT_EQ(warmed, step.warmedAfter);
    }
    AppWebWarmUp::warmUp() = original;
    for (const QString& path : written) QFile::remove(path);
    bool reloaded = false;
    PluginManager::shared().loadPlugins([&reloaded](const PluginList&) { reloaded = true; });
    while (!reloaded) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.scheduler.runDue();
    }
}

}  // namespace
