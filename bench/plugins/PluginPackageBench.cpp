// Opening a plug-in package and unpacking every entry, beside Debian's unzip on the same file.
// The package: 10 MB made by zip from 200 files, half deflated scripts, half stored images.
#include "plugins/format/QuivyxSourceLimits.h"
#include "plugins/format/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Package {
    QTemporaryDir dir;
    QString zip;
    qint64 unpackedBytes = 0;

    Package()
    {
        QRandomGenerator rng(42);
        const QString tree = dir.filePath("tree/plugin");
        QDir().mkpath(tree);
        static const char* words[] = {"const",  "let",     "function", "return", "await",  "selection", "text",
                                      "input",  "output",  "plugin",   "if",     "else",   "for",       "of",
                                      "=>",     "{",       "}",        "(",      ")",      ";",         "value",
                                      "result", "toolbar", "action",   "string", "number", "null",      "true"};
        for (int i = 0; i < 100; ++i) {
            QByteArray text;
            while (text.size() < 95 * 1024) {
                text += words[rng.bounded(int(std::size(words)))];
                text += (rng.bounded(8) == 0) ? '\n' : ' ';
                if (rng.bounded(4) == 0) text += QByteArray::number(rng.bounded(100000));
            }
            write(tree + QStringLiteral("/script%1.js").arg(i), text);
            QByteArray image(68 * 1024, Qt::Uninitialized);
            for (char& c : image) c = char(rng.bounded(256));
            write(tree + QStringLiteral("/image%1.png").arg(i), image);
        }
        zip = dir.filePath("package.zip");
        QProcess p;
        p.setWorkingDirectory(dir.filePath("tree"));
        // -n .png: images stored, as zip does for already-compressed formats.
        p.start("zip", {"-q", "-r", "-D", "-n", ".png", zip, "plugin"});
        p.waitForFinished(120000);
    }

    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        unpackedBytes += bytes.size();
    }
};

Package& package()
{
    static Package p;
    return p;
}

void setCounters(benchmark::State& state)
{
    state.counters["package_MB"] = double(QFile(package().zip).size()) / 1e6;
    state.counters["entries"] = double(ZipReader(QUrl::fromLocalFile(package().zip)).entries().size());
    state.SetBytesProcessed(state.iterations() * package().unpackedBytes);
}

// Open, then extract every entry into memory.
void BM_ZipReaderExtractAll(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(package().zip);
    for (auto _ : state) {
        ZipReader reader(url);
        qint64 total = 0;
        for (const ZipReader::Entry& entry : reader.entries())
            if (!entry.path.endsWith('/'))
                total += reader.extractData(entry, QuivyxSourceLimits::standard.maximumEntryBytes).size();
        benchmark::DoNotOptimize(total);
    }
    setCounters(state);
}
BENCHMARK(BM_ZipReaderExtractAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open, then unpack every entry into a folder, as the plug-in manager does.
void BM_ZipReaderUnpackToFolder(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(package().zip);
    const QString out = package().dir.filePath("ours");
    for (auto _ : state) {
        ZipReader reader(url);
        for (const ZipReader::Entry& entry : reader.entries()) {
            if (entry.path.endsWith('/')) continue;
            const QString target = out + '/' + entry.path;
            QDir().mkpath(target.section('/', 0, -2));
            // Replace rather than truncate, as unzip -o does (a truncated file is flushed on close).
            QFile::remove(target);
            QFile f(target);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(reader.extractData(entry, QuivyxSourceLimits::standard.maximumEntryBytes));
        }
    }
    setCounters(state);
}
BENCHMARK(BM_ZipReaderUnpackToFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// unzip -o -qq on the same package into a folder.
void BM_UnzipCommand(benchmark::State& state)
{
    const QString out = package().dir.filePath("unzip");
    for (auto _ : state) {
        QProcess p;
        p.start("unzip", {"-o", "-qq", package().zip, "-d", out});
        p.waitForFinished(120000);
        if (p.exitCode() != 0) state.SkipWithError("unzip failed");
    }
    setCounters(state);
}
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
