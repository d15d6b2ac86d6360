// Loading the plug-ins folder: 50 packages of about 200 KB each, with their unpacked copies
// current (warm) and with the unpacked copies gone (cold, every package unpacked again).
#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "plugins/PluginManager.h"
#include "plugins/format/DeterministicZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Folder {
    QTemporaryDir home;
    std::unique_ptr<PluginManager> manager;

    Folder()
    {
        static int argc = 1;
        static char name[] = "plugins_manager_bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        QRandomGenerator rng(7);
        const QString folder = sharedPluginsDirectoryURL().toLocalFile();
        QDir().mkpath(folder);
        for (int p = 0; p < 50; ++p) {
            const QString id = QStringLiteral("bench.plugin%1").arg(p);
            QuivyxSourceFileMap files;
            files.insert("manifest.json",
                         QStringLiteral(R"({"identifier":"%1","name":"Plugin %2","author":"Bench","description":"D",)"
                                        R"("version":"1.0","actions":[{"title":"Run","script":"main.js"}]})")
                             .arg(id)
                             .arg(p)
                             .toUtf8());
            files.insert("main.js", QByteArray(20 * 1024, 'x'));
            for (int f = 0; f < 9; ++f) {
                QByteArray bytes(20 * 1024, Qt::Uninitialized);
                for (char& c : bytes) c = char(rng.bounded(256));
                files.insert(QStringLiteral("assets/file%1.bin").arg(f), bytes);
            }
            QFile out(QDir(folder).filePath(id + QStringLiteral(".quivyxx")));
            out.open(QIODevice::WriteOnly);
            out.write(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
        }
        manager = std::make_unique<PluginManager>();
    }

    qsizetype load()
    {
        std::optional<qsizetype> count;
        manager->loadPlugins([&count](const PluginList& list) { count = list.size(); });
        while (!count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *count;
    }
};

Folder& folder()
{
    static Folder instance;
    return instance;
}

void BM_LoadFiftyPackagesWarm(benchmark::State& state)
{
    Folder& f = folder();
    if (f.load() != 50) state.SkipWithError("not every package loaded");
    for (auto _ : state) benchmark::DoNotOptimize(f.load());
}
BENCHMARK(BM_LoadFiftyPackagesWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadFiftyPackagesCold(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(*PluginManager::unpackedRootFolder()).removeRecursively();
        sharedDefaults().remove(PluginManager::checksumKey);
        state.ResumeTiming();
        if (f.load() != 50) state.SkipWithError("not every package loaded");
    }
}
BENCHMARK(BM_LoadFiftyPackagesCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
