// clipboard_store_bench [items]: records that many new texts (each its own committed, encrypted
// transaction) into a fresh database, reporting the rate per block of 10,000; then times a
// one-word search on a cold cache (through the read that never blocks its caller) and with the
// cache warm, and a page of 50.
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardTestSupport.h"
#include "foundation/Uuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of every thread of the process (the store works on its own queue): a figure that a
// loaded machine disturbs less than wall time.
double benchProcessCPUms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString benchWord(QRandomGenerator& random)
{
    static const char* const syllables[] = {"ka", "lo", "mi",  "ne",  "ru",  "ta",  "vo",  "shi", "den", "par",
                                            "qu", "xe", "bri", "sto", "yan", "fel", "gor", "hu",  "ji",  "won"};
    QString word;
    const int count = 2 + random.bounded(3);
    for (int i = 0; i < count; ++i) word += QLatin1String(syllables[random.bounded(20)]);
    return word;
}

double benchPercentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    ClipboardTestKeychain installed;
    installed.holdKnownKey();

    ClipboardHistoryStore::Configuration configuration;
    configuration.databasePath = home.filePath(QStringLiteral("history.sqlite3"));
    configuration.storageLimit = [total] { return qint64(total); };
    configuration.autoFavoriteEnabled = [] { return true; };
    configuration.autoFavoriteThreshold = [] { return qint64(3); };
    auto recorder = std::make_unique<ClipboardHistoryStore>(configuration);

    // Each block's items are made before its clock starts: the figure is the store's alone.
    QRandomGenerator random(42);
    for (int start = 0; start < total; start += 10000) {
        const int end = std::min(total, start + 10000);
        std::vector<ClipboardHistoryItem> items;
        items.reserve(size_t(end - start));
        for (int i = start; i < end; ++i) {
            QStringList words;
            const int count = 5 + random.bounded(16);
            for (int w = 0; w < count; ++w) words << benchWord(random);
            ClipboardHistoryItem item;
            item.id = Uuid::make();
            item.fullText = words.join(QLatin1Char(' ')) + QStringLiteral(" #%1").arg(i);
            item.contentHash = QStringLiteral("bench-%1").arg(i);
            item.kind = ClipboardHistoryKind::text;
            item.preview = item.fullText->left(240);
            item.typeIdentifiers = {QStringLiteral("public.utf8-plain-text")};
            item.itemCount = 1;
            item.byteCount = item.fullText->size();
            item.createdAt = item.updatedAt = 1.7e9 + i;
            items.push_back(std::move(item));
        }
        QElapsedTimer block;
        block.start();
        const double blockCPU = benchProcessCPUms();
        for (const ClipboardHistoryItem& item : items) recorder->recordCapturedItem(item);
        const double cpu = benchProcessCPUms();
        std::printf("record %6d..%6d: %8.0f items/s, %6.0f us of CPU per item\n", start, end,
                    double(end - start) / (double(block.nsecsElapsed()) / 1e9),
                    (cpu - blockCPU) * 1e3 / double(end - start));
        std::fflush(stdout);
    }

    recorder.reset();

    // Cold: the store opened again, so no search key exists yet. The window's read never blocks:
    // its call returns at once and the answer comes on the main queue once the keys are made.
    ClipboardHistoryStore::Configuration reopened = configuration;
    reopened.buildIndexInBackground = false;
    {
        ClipboardHistoryStore cold(reopened);
        ClipboardHistoryQuery query;
        query.searchText = QStringLiteral("kalo");
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        cold.fetchPageAsync(query, [&](const ClipboardHistoryPage&) { answered = true; });
        const double returned = double(timer.nsecsElapsed()) / 1e6;
        while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("cold search: the call returned in %.2f ms, the answer came after %.0f ms\n", returned,
                    double(timer.nsecsElapsed()) / 1e6);
    }
    ClipboardHistoryStore store(reopened);
    store.completeIndexes();

    std::vector<double> searches;
    std::vector<double> searchCPU;
    for (int i = 0; i < 60; ++i) {
        ClipboardHistoryQuery query;
        query.searchText = benchWord(random);
        query.limit = 50;
        QElapsedTimer timer;
        timer.start();
        const double cpu = benchProcessCPUms();
        const auto page = store.fetchPage(query);
        searches.push_back(double(timer.nsecsElapsed()) / 1e6);
        searchCPU.push_back(benchProcessCPUms() - cpu);
        if (i == 0) std::printf("  first query \"%s\": %lld matches\n", qPrintable(query.searchText), page.totalCount);
    }
    std::printf("one-word search over %d items: p50 %.1f ms, p99 %.1f ms (CPU p50 %.1f ms)\n", total,
                benchPercentile(searches, 0.5), benchPercentile(searches, 0.99), benchPercentile(searchCPU, 0.5));

    std::vector<double> pages;
    std::vector<double> pageCPU;
    for (int i = 0; i < 200; ++i) {
        ClipboardHistoryQuery query;
        query.limit = 50;
        query.offset = random.bounded(std::max(1, total - 50));
        QElapsedTimer timer;
        timer.start();
        const double cpu = benchProcessCPUms();
        store.fetchPage(query);
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
        pageCPU.push_back(benchProcessCPUms() - cpu);
    }
    std::printf("page of 50: p50 %.2f ms, p99 %.2f ms (CPU p50 %.2f ms)\n", benchPercentile(pages, 0.5),
                benchPercentile(pages, 0.99), benchPercentile(pageCPU, 0.5));
    return 0;
}
