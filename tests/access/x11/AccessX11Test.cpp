// End to end on the Xvfb desktop: select text in a GTK editor (zenity's text view), read it with
// its cut and paste abilities through AT-SPI, paste a result back and see it appear.
#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "access/PasteboardWriter.h"
#include "foundation/TestSupport.h"
#include "platform/AccessibilityService.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AccessX11Test, SelectReadAndPasteBackInGtkEditor)
{
    testApplication<QApplication>("access_x11_test");
    X11Platform platform;
    platform.install();
    AccessibilityService& ax = *Platform::current().accessibility;
    ASSERT_TRUE(ax.isProcessTrusted(false));
    AccessibilityManager::shared().refreshTrust();
    waitUntil([] { return AccessibilityManager::shared().isTrusted(); }, 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello quivyx world\n");
    file.close();
    QProcess zenity;
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--text-info"), QStringLiteral("--editable"),
                                            QStringLiteral("--filename=") + path, QStringLiteral("--width=600"),
                                            QStringLiteral("--height=400"), QStringLiteral("--title=quivyx-access")});
    ASSERT_TRUE(zenity.waitForStarted(5000));
    const qint32 pid = qint32(zenity.processId());
    auto cleanup = qScopeGuard([&] {
        zenity.terminate();
        if (!zenity.waitForFinished(3000)) zenity.kill();
    });

    const AXElementRef focused = waitForFocusedRole(ax, QStringLiteral("AXTextArea"));
    ASSERT_TRUE(focused) << "no focused text area";
    ASSERT_EQ(ax.pid(focused).value, pid);

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Home"), QStringLiteral("shift+ctrl+Right")});
    AXManager manager;
    std::optional<AXManager::SelectedText> selection;
    ASSERT_TRUE(waitUntil([&] {
        try {
            selection = awaitTask(manager.selectedText(QPointF(0, 0), true));
            return selection->text == QLatin1String("hello");
        } catch (const AXManager::NoValueError&) {
            return false;
        }
    })) << "selection never read";
    // A GTK text view is editable; zenity has no Edit menu, so there is no Paste, but the text view
    // with a selection cuts by itself.
    EXPECT_EQ(manager.assessEditableTargetAtPoint(QPointF(0, 0), true), TargetAssessment::editable);
    EXPECT_TRUE(selection->canCut);
    EXPECT_FALSE(selection->canPaste);

    // Paste a result over the selection: written, then Ctrl+V 0.2 s later (no menu to press).
    PasteboardWriter::pasteTextIntoActiveApp(QStringLiteral("HELLO"), std::nullopt);
    EXPECT_TRUE(waitUntil(
        [&] {
            auto value = ax.copyAttributeValue(focused, QStringLiteral("AXValue"));
            return value.ok() && value.value.get<QString>() &&
                   value.value.get<QString>()->startsWith(QLatin1String("HELLO quivyx"));
        },
        10))
        << "the pasted text never appeared";

    // Cut "quivyx" through the text view's own cut: gone from the text, on the clipboard.
    auto value = [&] {
        auto v = ax.copyAttributeValue(focused, QStringLiteral("AXValue"));
        return v.ok() && v.value.get<QString>() ? *v.value.get<QString>() : QString();
    };
    ASSERT_EQ(ax.setAttributeValue(focused, QStringLiteral("AXSelectedTextRange"), AXRange{6, 6}),
              AXErrorCode::success);
    ASSERT_TRUE(waitUntil([&] {
        try {
            selection = awaitTask(manager.selectedText(QPointF(0, 0), true));
            return selection->text == QLatin1String("quivyx");
        } catch (const AXManager::NoValueError&) {
            return false;
        }
    }));
    EXPECT_TRUE(selection->canCut);
    PasteboardWriter::cutTextInActiveApp(selection->text);
    EXPECT_TRUE(waitUntil([&] { return value().startsWith(QLatin1String("HELLO  world")); }, 10))
        << value().toStdString();
    EXPECT_EQ(Platform::current().pasteboard->stringForType(PasteboardType::string), QStringLiteral("quivyx"));
}

}  // namespace
