#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"
#include "plugins/runtime/PluginShare.h"

namespace {

void writeOpeningFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// A selected folder of documents, programs, scripts and a desktop entry.
class PluginOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/docs/folder");
        writeOpeningFile(root + "/docs/a.txt", "text");
        writeOpeningFile(root + "/docs/script.sh", "#!/bin/sh\necho hi\n");
        writeOpeningFile(root + "/docs/run.py", "#!/usr/bin/env python3\nprint(1)\n");
        writeOpeningFile(root + "/docs/notes.txt", "marked executable", true);
        writeOpeningFile(root + "/docs/app.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c true\n");
        writeOpeningFile(root + "/docs/renamed.txt", "[Desktop Entry]\nType=Application\nExec=sh -c true\n");
        QFile::copy("/bin/true", root + "/docs/tool");
        QFile::setPermissions(root + "/docs/tool", QFile::ReadOwner);  // an ELF program, even without the bit
        environment.applications.insert("org.example.Viewer", "/usr/share/applications/org.example.Viewer.desktop");
    }
    void TearDown() override { setPluginShareHandler(nullptr); }

    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions = {PluginPermission::localFileRead})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.open");
        plugin->permissions = std::move(permissions);
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(root + "/docs"));
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }
    QString fileURL(const QString& name) const { return QUrl::fromLocalFile(root + "/docs/" + name).toString(); }

    QTemporaryDir dir;
    QString root;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginOpeningTest, OnlyWebPagesMailAndCheckedFilesOpen)
{
    auto reader = api();
    struct Case {
        QString url;
        QStringList opened;
    };
    const QList<Case> cases = {
        {"https://example.com/a?b=1", {"open:https://example.com/a?b=1"}},
        {"HTTP://Example.com/", {"open:http://example.com/"}},
        {"mailto:someone@example.com", {"open:mailto:someone@example.com"}},
        {"not a url", {}},
        {"http:/no-host", {}},
        {"javascript:alert(1)", {}},
        {"smb://server/share", {}},
        {"ftp://example.com/file", {}},
        {"x-scheme-handler://run", {}},
        {fileURL("a.txt"), {"open:" + fileURL("a.txt")}},
        {fileURL("script.sh"), {}},
        {fileURL("app.desktop"), {}},
        {"file:///etc/hostname", {}},
    };
    for (const Case& c : cases) {
        reader->openURL(c.url);
        EXPECT_EQ(environment.takeEvents(), c.opened) << qPrintable(c.url);
    }
    // A file URL needs the read permission like a preview.
    api({})->openURL(fileURL("a.txt"));
    EXPECT_EQ(environment.takeEvents(), QStringList());
}

TEST_F(PluginOpeningTest, PreviewAndOpenWithNeverRunCode)
{
    auto reader = api();
    for (const char* name : {"script.sh", "run.py", "notes.txt", "app.desktop", "renamed.txt", "tool", "missing.txt"}) {
        reader->openFileInPreview(root + "/docs/" + name);
        EXPECT_FALSE(reader->openFileWithApp(root + "/docs/" + name, "org.example.Viewer")) << name;
        EXPECT_EQ(environment.takeEvents(), QStringList()) << name;
    }
    reader->openFileInPreview(root + "/docs/folder");
    reader->openFileInPreview(" " + root + "/docs/a.txt ");
    EXPECT_EQ(environment.takeEvents(), (QStringList{"open:" + fileURL("folder"), "open:" + fileURL("a.txt")}));

    EXPECT_TRUE(reader->openFileWithApp(root + "/docs/a.txt", "  org.example.Viewer\n"));
    EXPECT_EQ(environment.takeEvents(),
              QStringList{"open:" + fileURL("a.txt") + " with /usr/share/applications/org.example.Viewer.desktop"});
    EXPECT_FALSE(reader->openFileWithApp(root + "/docs/a.txt", "org.example.Missing"));
    EXPECT_FALSE(reader->openFileWithApp(root + "/docs/a.txt", "  "));
    EXPECT_FALSE(reader->openFileWithApp("/etc/hostname", "org.example.Viewer"));
    EXPECT_FALSE(api({})->openFileWithApp(root + "/docs/a.txt", "org.example.Viewer"));
    api({})->openFileInPreview(root + "/docs/a.txt");
    EXPECT_EQ(environment.takeEvents(), QStringList());
}

TEST_F(PluginOpeningTest, ImagesArePreviewedFromANewFileEachTime)
{
    auto plugin = api({});
    plugin->openImageInPreview("aGVs\nbG8=");
    plugin->openImageInPreview("aGVsbG8=");  // Base64, but no image
    EXPECT_EQ(environment.takeEvents(), (QStringList{"toast:Could not decode the provided image data.",
                                                     "toast:Could not decode the provided image data."}));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    const QString base64 = QString::fromLatin1(jpeg.toBase64());
    plugin->openImageInPreview(base64);
    plugin->openImageInPreview(base64);
    QStringList events;
    ASSERT_TRUE(spinUntil([&] {
        events += environment.takeEvents();
        return events.size() == 2;
    }));
    ASSERT_NE(events[0], events[1]);
    for (const QString& event : events) {
        const QString path = QUrl(event.mid(5)).toLocalFile();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("image-")) << qPrintable(path);
        EXPECT_TRUE(path.endsWith(".png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), jpeg);  // the bytes as given
        file.remove();
    }
}

TEST_F(PluginOpeningTest, ShareNeedsItsPermission)
{
    EXPECT_EQ(api()->share(std::nullopt),
              (QVariantMap{{"success", false}, {"message", "Sharing is not allowed for this extension."}}));
    EXPECT_EQ(environment.takeEvents(), QStringList{"toast:Sharing is not allowed for this extension."});
    auto sharer = api({PluginPermission::share});
    EXPECT_EQ(sharer->share(std::nullopt).value("success"), false);
    environment.takeEvents();
    QVariantMap seen;
    setPluginShareHandler([&](const QString& plugin, const std::optional<ActionContext>& context,
                              const std::optional<QVariantMap>& options) {
        seen = {{"plugin", plugin},
                {"files", context ? context->selectedFileURLs.size() : -1},
                {"options", options.value_or(QVariantMap())}};
        return NativeShareResult{true, std::nullopt};
    });
    EXPECT_EQ(sharer->share(QVariantMap{{"target", "mail"}}), (QVariantMap{{"success", true}}));
    EXPECT_EQ(seen, (QVariantMap{
                        {"plugin", "com.example.open"}, {"files", 1}, {"options", QVariantMap{{"target", "mail"}}}}));
}

}  // namespace
