// clipboard_quickpaste_bench [items]: fills a fresh history with that many texts, then times the
// quick paste from the chord (left Ctrl-side modifier held, a digit pressed) to the chosen item
// written to the clipboard, the paste count recorded, without the pauses of the paste itself.
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardTestSupport.h"
#include "foundation/Uuid.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double quickPastePercentile(std::vector<double> values, double p)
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
    configuration.autoFavoriteEnabled = [] { return false; };
    configuration.autoFavoriteThreshold = [] { return qint64(3); };
    ClipboardHistoryStore store(configuration);
    QElapsedTimer filling;
    filling.start();
    for (int i = 0; i < total; ++i) {
        ClipboardHistoryItem item;
        item.id = Uuid::make();
        item.fullText = QStringLiteral("history text number %1").arg(i);
        item.contentHash = QStringLiteral("quick-%1").arg(i);
        item.kind = ClipboardHistoryKind::text;
        item.preview = *item.fullText;
        item.typeIdentifiers = {QStringLiteral("public.utf8-plain-text")};
        item.itemCount = 1;
        item.byteCount = item.fullText->size();
        item.payloads = {{{{QStringLiteral("public.utf8-plain-text"),
                            QString::fromLatin1(item.fullText->toUtf8().toBase64()), item.byteCount}}}};
        item.createdAt = item.updatedAt = 1.7e9 + i;
        store.recordCapturedItem(item);
    }
    std::printf("filled %d items in %.0f s\n", total, double(filling.elapsed()) / 1000.0);

    FakePasteboard pasteboard;
    FakeInputMonitor input;
    FakeWorkspace workspace;
    RunningApplication editor;
    editor.processIdentifier = 10;
    editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    workspace.setApplications({editor});
    workspace.setFrontmost(10);
    ClipboardHistoryQuickPaste::Environment e;
    e.pasteboard = &pasteboard;
    e.input = &input;
    e.workspace = &workspace;
    e.ownBundleIdentifier = QStringLiteral("cn.corvane.quivyx");
    e.quickPasteModifier = [] {
        return std::optional<ShortcutRecord>(ShortcutRecord(59, 0x40000, QList<quint16>{59}));
    };
    e.frontmostAppHasFocusedTextElement = [] { return true; };
    e.isAccessibilityTrusted = [] { return false; };  // leaves the paste itself out
    e.itemAtIndex = [&store](qint64 index) { return store.itemAtIndex(index); };
    e.recordPaste = [&store](const QString& id, bool notify) { store.recordPaste(id, false, notify); };
    ClipboardHistoryQuickPaste quick(e);

    static const quint16 digitKeys[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
    QRandomGenerator random(7);
    input.modifierDown(59);
    std::vector<double> times;
    for (int run = 0; run < 500; ++run) {
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = digitKeys[random.bounded(10)];
        event.modifierFlags = 0x40000;
        QElapsedTimer timer;
        timer.start();
        const bool handled = quick.performQuickPaste(event);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!handled || !pasteboard.stringForType(QStringLiteral("public.utf8-plain-text"))) {
            std::printf("run %d: nothing pasted\n", run);
            return 1;
        }
    }
    std::printf("quick paste over %d items: %.2f ms median, %.2f ms 99th percentile\n", total,
                quickPastePercentile(times, 0.5), quickPastePercentile(times, 0.99));
    return 0;
}
