// End to end on the test session's X display: what a plug-in copies or pastes lands on the real
// clipboard, where another program (xclip) reads it back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <atomic>

#include "platform/Platform.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

QGuiApplication& pasteboardX11App()
{
    static int argc = 1;
    static char name[] = "plugins_runtime_x11_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// What xclip reads from CLIPBOARD as `target`, with the main loop running: our pasteboard answers
// it from this thread.
QByteArray pasteboardX11Read(const QString& target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", target});
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    return xclip.readAllStandardOutput();
}

class PluginPasteboardX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasteboardX11App();
        pasteboard = std::make_unique<X11Pasteboard>();
        ASSERT_TRUE(pasteboard->isAvailable());
        Platform services;
        services.pasteboard = pasteboard.get();
        services.accessibility = &accessibility;
        services.keyPoster = &keyPoster;
        Platform::install(services);
    }
    void TearDown() override
    {
        Platform::install(Platform{});
        pasteboard.reset();
    }

    // Runs the script's action without blocking this thread, which serves the clipboard.
    void perform(PluginScriptHost& host)
    {
        std::atomic<bool> done{false};
        host.executeAsync([&] {
            host.invokePerformAction({}, ActionContext{}, std::nullopt);
            done = true;
        });
        ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    }

    // Shuts the host down and waits until its context is gone, so that nothing of the engine is
    // still being released when the process ends.
    void finish(PluginScriptHost& host)
    {
        host.shutdown();
        std::atomic<bool> released{false};
        host.executeAsync([&released] { released = true; });
        ASSERT_TRUE(spinUntil([&] { return released.load(); }));
    }

    std::unique_ptr<X11Pasteboard> pasteboard;
    FakeAccessibility accessibility;
    FakeKeyPoster keyPoster;
    RuntimeTestPackage package;
};

TEST_F(PluginPasteboardX11, CopiedImageIsOnTheClipboardAsPng)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray script = "function performAction() { quivyx.copyImage('data:image/png;base64," + png.toBase64() +
                              "', { fileBacked: false }); }";
    PluginScriptHost host(
        package.plugin(QStringLiteral("com.example.copyimage"), script, {PluginPermission::clipboardWrite}));
    host.loadEntryScript();
    perform(host);

    const QByteArray targets = pasteboardX11Read(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    const QImage pasted = QImage::fromData(pasteboardX11Read(QStringLiteral("image/png")), "PNG");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(pasted.size(), QSize(24, 16));
    EXPECT_EQ(pasted.pixelColor(5, 5), QColor(200, 40, 90));

    // Bytes that are no image leave the clipboard as it was.
    PluginScriptHost broken(package.plugin(QStringLiteral("com.example.notanimage"),
                                           "function performAction() { quivyx.copyImage('data:image/png;base64,"
                                           "bm90IGFuIGltYWdl', { fileBacked: false }); }",
                                           {PluginPermission::clipboardWrite}));
    broken.loadEntryScript();
    perform(broken);
    EXPECT_EQ(QImage::fromData(pasteboardX11Read(QStringLiteral("image/png")), "PNG").size(), QSize(24, 16));
    finish(host);
    finish(broken);
}

TEST_F(PluginPasteboardX11, PastedTextIsOnTheClipboardAndThePasteKeyGoesOut)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.paste"),
                                         "function performAction() { quivyx.pasteText('Grüße, €5'); }",
                                         {PluginPermission::paste}));
    host.loadEntryScript();
    perform(host);

    ASSERT_TRUE(spinUntil([&] { return !PluginAPI::hasPendingAsyncOperations(QStringLiteral("com.example.paste")); }));
    EXPECT_EQ(QString::fromUtf8(pasteboardX11Read(QStringLiteral("UTF8_STRING"))), QString::fromUtf8("Grüße, €5"));
    ASSERT_TRUE(spinUntil([&] { return !keyPoster.posted().isEmpty(); }));
    EXPECT_EQ(keyPoster.posted().first().chord, SystemChord::paste);
    finish(host);
}

}  // namespace
