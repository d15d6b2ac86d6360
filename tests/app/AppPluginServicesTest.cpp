// The AI side learns a plug-in's settings and allowed providers from the manifests the manager loaded.
#include "ai/PluginAIPluginLookup.h"
#include "app/AppPluginServices.h"
#include "foundation/AppGroupContainer.h"
#include "plugins/PluginManager.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/format/DeterministicZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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

}  // namespace
