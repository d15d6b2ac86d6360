// End to end on the Xvfb desktop: texts copied in a GTK editor (zenity) reach the history, the
// quick paste chord pastes the second newest, a combined paste pastes all three; xterm and a Qt
// line edit without accessibility get nothing; with accessibility the line edit is pasted into.
#include "clipboard/ClipboardStoreFixture.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/ClipboardPasteActionCandidates.h"
#include "platform/AccessibilityService.h"
#include "platform/Pasteboard.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>

namespace {

QString focusedValue(AccessibilityService& ax)
{
    auto focused = ax.copyAttributeValue(ax.systemWide(), QStringLiteral("AXFocusedUIElement"));
    if (!focused.ok() || !focused.value.get<AXElementRef>()) return {};
    auto value = ax.copyAttributeValue(*focused.value.get<AXElementRef>(), QStringLiteral("AXValue"));
    return value.ok() && value.value.get<QString>() ? *value.value.get<QString>() : QString();
}

void stopProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
}

// zenity's editable text window on an empty file in DIR: a GTK editor to paste into.
bool startEditor(QProcess& zenity, const QTemporaryDir& dir, const QString& title)
{
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    QFile(path).open(QIODevice::WriteOnly);
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--text-info"), QStringLiteral("--editable"),
                                            QStringLiteral("--filename=") + path, QStringLiteral("--width=600"),
                                            QStringLiteral("--height=400"), QStringLiteral("--title=") + title});
    return zenity.waitForStarted(5000);
}
}  // namespace

struct QuickPasteX11Test : ClipboardStoreFixture {};

TEST_F(QuickPasteX11Test, CopyQuickPasteAndCombinedPasteOnTheDesktop)
{
    testApplication<QApplication>("quickpaste_x11_test");
    X11Platform platform;
    platform.install();
    ClipboardTestKeychain keychain;  // the store's key, without the session's keyring
    open();
    AccessibilityService& ax = *Platform::current().accessibility;
    ASSERT_TRUE(ax.isProcessTrusted(false));
    AccessibilityManager::shared().refreshTrust();
    ASSERT_TRUE(waitUntil([] { return AccessibilityManager::shared().isTrusted(); }, 3));

    ClipboardHistoryQuickPaste::Environment quickEnvironment = ClipboardHistoryQuickPaste::Environment::standard();
    quickEnvironment.quickPasteModifier = [] {
        return std::optional<ShortcutRecord>(ShortcutRecord(59, ShortcutRecord::controlFlag, QList<quint16>{59}));
    };
    quickEnvironment.itemAtIndex = [this](qint64 index) { return store->itemAtIndex(index); };
    quickEnvironment.recordPaste = [this](const QString& id, bool notify) { store->recordPaste(id, false, notify); };
    quickEnvironment.candidateItems = [this](const ClipboardHistoryCombinedPasteAction& action) {
        return ClipboardPasteActionCandidates::candidateItems(action, *store);
    };
    QStringList toasts;
    quickEnvironment.showToast = [&](const QString& text) { toasts << text; };
    ClipboardHistoryQuickPaste quick(quickEnvironment);

    ClipboardHistoryMonitor::Environment monitorEnvironment = ClipboardHistoryMonitor::Environment::standard();
    monitorEnvironment.record = [this](const ClipboardHistoryItem& item,
                                       const std::optional<ClipboardHistorySourceApplication>& source) {
        store->recordCapturedItem(item, source);
    };
    monitorEnvironment.performQuickPaste = [&](const InputEvent& event) { return quick.performQuickPaste(event); };
    monitorEnvironment.takeQuickPasteChords = [&](bool taken) { quick.setChordsTaken(taken); };
    ClipboardHistoryMonitor monitor(monitorEnvironment);
    ClipboardMonitorSuppression::install(&monitor);  // as the shared monitor does
    auto uninstall = qScopeGuard([] { ClipboardMonitorSuppression::install(nullptr); });
    monitor.start();

    QTemporaryDir dir;
    QProcess zenity;
    ASSERT_TRUE(startEditor(zenity, dir, QStringLiteral("quivyx-quick")));
    auto stopZenity = qScopeGuard([&] { stopProcess(zenity); });
    ASSERT_TRUE(waitForFocusedRole(ax, QStringLiteral("AXTextArea")));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("Delete")});  // the Tabs of the search

    // Three copies, each its own line selected and copied with Ctrl+C.
    for (const char* word : {"alpha", "beta", "gamma"}) {
        xdotool({QStringLiteral("type"), QString::fromLatin1(word)});
        auto recorded = [&] { return !all().isEmpty() && all().first().fullText == QLatin1String(word); };
        for (int attempt = 0; attempt < 3 && !recorded(); ++attempt) {
            xdotool({QStringLiteral("key"), QStringLiteral("shift+Home"), QStringLiteral("ctrl+c")});
            waitUntil(recorded, 4);
        }
        xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Return")});
        ASSERT_TRUE(waitUntil(recorded, 1)) << "never recorded: " << word << " items " << all().size() << " value '"
                                            << focusedValue(ax).toStdString() << "' clipboard '"
                                            << Platform::current()
                                                   .pasteboard->stringForType(QStringLiteral("public.utf8-plain-text"))
                                                   .value_or(QString())
                                                   .toStdString()
                                            << "' running " << monitor.isRunning();
    }
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("Delete")});
    ASSERT_TRUE(waitUntil([&] { return focusedValue(ax).isEmpty(); }, 5));

    // The chord (left Super here) with 2: the second newest; the editor never sees the digit.
    auto chord = [](const char* digit) {
        xdotool({QStringLiteral("keydown"), QStringLiteral("super")});
        xdotool({QStringLiteral("key"), QString::fromLatin1(digit)});
        waitUntil([] { return false; }, 0.3);  // the key state is read while the chord is held
        xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
    };
    chord("2");
    EXPECT_TRUE(waitUntil([&] { return focusedValue(ax) == QLatin1String("beta"); }, 10))
        << "pasted: " << focusedValue(ax).toStdString();
    EXPECT_EQ(all().size(), 3);  // our own write is no new copy

    // All three combined, oldest first, one a line.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("Delete")});
    ClipboardHistoryCombinedPasteAction action;
    action.format = ClipboardHistoryCombinedPasteFormat::newline;
    action.fixedCount = 3;
    EXPECT_TRUE(quick.performCombinedPaste(action, 3, Platform::current().workspace->frontmostApplication(), false));
    EXPECT_TRUE(waitUntil([&] { return focusedValue(ax) == QLatin1String("alpha\nbeta\ngamma"); }, 10))
        << "pasted: " << focusedValue(ax).toStdString();
    waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(all().size(), 3);  // the combined text is our own write, not a copy
    stopZenity.dismiss();
    stopProcess(zenity);

    // xterm: no focused text element, so the chord is no quick paste; nothing reaches the terminal.
    const QString typed = dir.filePath(QStringLiteral("typed.txt"));
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-title"), QStringLiteral("quivyx-xterm"), QStringLiteral("-e"), QStringLiteral("sh"),
                 QStringLiteral("-c"), QStringLiteral("stty raw -echo; cat > ") + typed});
    ASSERT_TRUE(xterm.waitForStarted(5000));
    auto stopXterm = qScopeGuard([&] { stopProcess(xterm); });
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto front = Platform::current().workspace->frontmostApplication();
            return front && front->processIdentifier == qint32(xterm.processId());
        },
        10));
    const qint64 changes = Platform::current().pasteboard->changeCount();
    chord("1");
    EXPECT_FALSE(quick.performCombinedPaste(action, 3, std::nullopt, false));
    quick.pasteIntoTarget(std::nullopt, std::nullopt, {});
    waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(Platform::current().pasteboard->changeCount(), changes);
    QFile typedFile(typed);
    const QByteArray received = typedFile.open(QIODevice::ReadOnly) ? typedFile.readAll() : QByteArray();
    EXPECT_FALSE(received.contains('\x16') || received.contains("alpha")) << received.toStdString();
    EXPECT_TRUE(toasts.contains(
        QStringLiteral("The content is on the clipboard. Terminals are never pasted into automatically.")));
    stopXterm.dismiss();
    stopProcess(xterm);

    // A Qt line edit: without accessibility it is like xterm; with it the chord pastes.
    for (const bool accessible : {false, true}) {
        QProcess lineEdit;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (accessible)
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        else
            environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));
        lineEdit.setProcessEnvironment(environment);
        lineEdit.start(qEnvironmentVariable("QUICKPASTE_LINE_EDIT"), {});
        ASSERT_TRUE(lineEdit.waitForStarted(5000));
        auto stopLineEdit = qScopeGuard([&] { stopProcess(lineEdit); });
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto front = Platform::current().workspace->frontmostApplication();
                return front && front->processIdentifier == qint32(lineEdit.processId());
            },
            10));
        const qint64 before = Platform::current().pasteboard->changeCount();
        if (accessible) {
            ASSERT_TRUE(waitUntil([] { return AXManager::shared().frontmostAppHasFocusedTextElement(); }, 10));
            chord("3");
            EXPECT_TRUE(waitUntil([&] { return focusedValue(ax).endsWith(QLatin1String("alpha")); }, 10))
                << "pasted: " << focusedValue(ax).toStdString();
        } else {
            EXPECT_FALSE(AXManager::shared().frontmostAppHasFocusedTextElement());
            chord("3");
            waitUntil([] { return false; }, 1.0);
            EXPECT_EQ(Platform::current().pasteboard->changeCount(), before);
        }
    }
    monitor.stop();
}

TEST_F(QuickPasteX11Test, NineChordsInARowPasteNineTextsAndNoDigit)
{
    testApplication<QApplication>("quickpaste_x11_test");
    X11Platform platform;
    platform.install();
    ClipboardTestKeychain keychain;
    open();
    AccessibilityService& ax = *Platform::current().accessibility;
    AccessibilityManager::shared().refreshTrust();
    ASSERT_TRUE(waitUntil([] { return AccessibilityManager::shared().isTrusted(); }, 3));
    // Newest first: the chord with digit d pastes "<d>;".
    for (int d = 9; d >= 1; --d) store->recordCapturedItem(textItem(QStringLiteral("<%1>;").arg(d), 1000 - d));

    ClipboardHistoryQuickPaste::Environment quickEnvironment = ClipboardHistoryQuickPaste::Environment::standard();
    quickEnvironment.quickPasteModifier = [] {
        return std::optional<ShortcutRecord>(ShortcutRecord(59, ShortcutRecord::controlFlag, QList<quint16>{59}));
    };
    quickEnvironment.itemAtIndex = [this](qint64 index) { return store->itemAtIndex(index); };
    quickEnvironment.recordPaste = [this](const QString& id, bool notify) { store->recordPaste(id, false, notify); };
    ClipboardHistoryQuickPaste quick(quickEnvironment);
    ClipboardHistoryMonitor::Environment monitorEnvironment = ClipboardHistoryMonitor::Environment::standard();
    monitorEnvironment.record = [](const ClipboardHistoryItem&,
                                   const std::optional<ClipboardHistorySourceApplication>&) {};
    monitorEnvironment.performQuickPaste = [&](const InputEvent& event) { return quick.performQuickPaste(event); };
    monitorEnvironment.takeQuickPasteChords = [&](bool taken) { quick.setChordsTaken(taken); };
    ClipboardHistoryMonitor monitor(monitorEnvironment);
    ClipboardMonitorSuppression::install(&monitor);
    auto uninstall = qScopeGuard([] { ClipboardMonitorSuppression::install(nullptr); });
    monitor.start();
    ASSERT_TRUE(quick.areChordsTaken());

    QTemporaryDir dir;
    QProcess zenity;
    ASSERT_TRUE(startEditor(zenity, dir, QStringLiteral("quivyx-nine")));
    auto stopZenity = qScopeGuard([&] { stopProcess(zenity); });
    ASSERT_TRUE(waitForFocusedRole(ax, QStringLiteral("AXTextArea")));
    ASSERT_TRUE(waitUntil([] { return AXManager::shared().frontmostAppHasFocusedTextElement(); }, 10));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("Delete")});  // the Tabs of the search
    ASSERT_TRUE(waitUntil([&] { return focusedValue(ax).isEmpty(); }, 5));

    // As a hand types them: Super down, the digit, Super up; no click between, each paste seen
    // before the next chord.
    QString expected;
    for (int d = 1; d <= 9; ++d) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+%1").arg(d)});
        expected += QStringLiteral("<%1>;").arg(d);
        ASSERT_TRUE(waitUntil([&] { return focusedValue(ax) == expected; }, 10))
            << "after chord " << d << ": '" << focusedValue(ax).toStdString() << "'";
    }
    waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(focusedValue(ax), expected);
    monitor.stop();
    EXPECT_FALSE(quick.areChordsTaken());
}
