#include "AccessFixture.h"

#include "access/ClipboardTriggerContent.h"
#include "access/FileDragResourcePayload.h"
#include "access/PasteboardResourceExtractor.h"
#include "access/PrivateTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace PRE = PasteboardResourceExtractor;
using ContentKind = ClipboardTriggerContent::Kind;

class PasteboardContentTest : public AccessTestWithTemporaryFolder {};

TEST(PasteboardResourceHelpersTest, HashEntitiesAndTables)
{
    EXPECT_EQ(PRE::stableDataHashHex({}), "14650fb0739d0383");
    EXPECT_EQ(PRE::stableDataHashHex("abc"), "e16801510db89efd");
    EXPECT_EQ(PRE::decodeHTMLEntities("&amp;lt; &#x41;&#X41;&#65; &#xD800; &nbsp; &#12a; &quot;&#39;&apos;&gt;"),
              "&lt; AAA &#xD800; &nbsp; &#12a; \"''>");
    EXPECT_EQ(PRE::fileExtensionForMIMEType(" IMAGE/PNG "), "png");
    EXPECT_EQ(PRE::fileExtensionForMIMEType("image/png; charset=x"), std::nullopt);
    EXPECT_EQ(PRE::fileExtensionForDataURLHeader("data:image/jpeg;base64"), "jpg");
    EXPECT_EQ(PRE::fileExtensionForDataURLHeader("data:image/svg+xml"), std::nullopt);
    auto refs =
        PRE::extractResourceReferences(R"(<img data-src="a.png" srcset="x 2x"><a HREF='b.pdf'>x</a><img src=c.gif>)");
    ASSERT_EQ(refs.size(), 3);
    EXPECT_EQ(refs[0], (PRE::ResourceReference{"src", "a.png"}));
    EXPECT_EQ(refs[1], (PRE::ResourceReference{"href", "b.pdf"}));
    EXPECT_EQ(refs[2], (PRE::ResourceReference{"src", "c.gif"}));
    EXPECT_EQ(PRE::resolveReferenceURL("~/notes.txt"), QUrl::fromLocalFile(QDir::homePath() + "/notes.txt"));
    EXPECT_EQ(PRE::pruneRedundantTIFFs({QUrl("file:///t/a.png"), QUrl("file:///t/b.tiff")}, true),
              (QList<QUrl>{QUrl("file:///t/a.png")}));
    EXPECT_EQ(PRE::pruneRedundantTIFFs({QUrl("file:///t/a.png"), QUrl("file:///t/b.tiff")}, false).size(), 2);
    EXPECT_EQ(PRE::uniqueRemoteURLs({QUrl("HTTPS://x.org/a"), QUrl("https://x.org/a"), QUrl("ftp://x.org/b")}).size(),
              1);  // the scheme is compared in lower case
}

TEST(PasteboardReadingTest, TextHelpers)
{
    EXPECT_TRUE(PasteboardReading::isGeneratedImageFileName("\r\n  0123456789abcdef01.PNG \r"));
    EXPECT_FALSE(PasteboardReading::isGeneratedImageFileName("0123456789abcdef.png\nmore"));
    EXPECT_FALSE(PasteboardReading::isGeneratedImageFileName("0123456789abcde.png"));
    EXPECT_EQ(PasteboardReading::plainTextFromHTML("<table><tr><td>a</td><td>b</td></tr></table><p>x &amp; y</p><br>"),
              "a\tb\nx & y");
    EXPECT_EQ(PasteboardReading::plainTextFromHTML("<p> </p>"), std::nullopt);
    EXPECT_EQ(PasteboardReading::triggerDisplayText(QString("  "), {QUrl("file:///a"), QUrl("https://b/c.zip")}),
              "file:///a\nhttps://b/c.zip");
}

TEST_F(PasteboardContentTest, ImageIsWrittenOncePrivatelyAsPNG)
{
    const QByteArray png("PNGDATA"), tiff("TIFFDATA");
    pb().setExternalItems({pasteboardItem({{PasteboardType::png, png}, {PasteboardType::tiff, tiff}})});
    auto content = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->kind, ContentKind::fileURLs);
    ASSERT_EQ(content->fileURLs.size(), 1);
    const QString path = content->fileURLs[0].toLocalFile();
    EXPECT_EQ(path, resourcesFolder() + "/pasteboard-selection-" + PRE::stableDataHashHex(png) + ".png");
    EXPECT_EQ(content->text, content->fileURLs[0].toString());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(resourcesFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Same bytes again: same file, not rewritten.
    ::stat(QFile::encodeName(path).constData(), &st);
    const ino_t inode = st.st_ino;
    EXPECT_EQ(PRE::extract(pb(), false).localFileURLs, content->fileURLs);
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_ino, inode);
}

TEST_F(PasteboardContentTest, PlantedFilesAndFoldersAreNeverTrusted)
{
    const QByteArray data("IMAGE");
    ASSERT_TRUE(PRE::writeTemporaryResource("x", "png", "warm-up"));
    // A link planted at the expected name is replaced, and its target left alone.
    const QString victim = tmp.path() + "/victim.txt";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString name = "pasteboard-selection-" + PRE::stableDataHashHex(data) + ".png";
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(resourcesFolder() + "/" + name).constData()),
        0);
    auto url = PRE::writeTemporaryResource(data, "PNG", "pasteboard selection!");
    ASSERT_TRUE(url);
    EXPECT_TRUE(QFileInfo(url->toLocalFile()).isFile() && !QFileInfo(url->toLocalFile()).isSymLink());
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "keep");
    }
    // A file with other bytes under the name is replaced.
    {
        QFile f(url->toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("planted");
    }
    url = PRE::writeTemporaryResource(data, "png", "pasteboard-selection");
    {
        QFile f(url->toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), data);
    }
    // A folder open to others is refused.
    ::chmod(QFile::encodeName(resourcesFolder()).constData(), 0777);
    EXPECT_EQ(PRE::writeTemporaryResource("other", "png", "x"), std::nullopt);
}

TEST_F(PasteboardContentTest, SpreadsheetCopyIsStructuredAndWritesNothing)
{
    pb().setExternalItems({pasteboardItem({{PasteboardType::string, "a\tb\n1\t2"},
                                           {PasteboardType::html, "<table>..</table>"},
                                           {PasteboardType::tiff, "T"},
                                           {PasteboardType::pdf, "P"}})});
    auto content = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->kind, ContentKind::text);
    EXPECT_EQ(content->text, "a\tb\n1\t2");
    EXPECT_FALSE(QDir(resourcesFolder()).exists() && !QDir(resourcesFolder()).isEmpty());

    // A single line with HTML is not structured: the image on the same pasteboard is written.
    pb().setExternalItems({pasteboardItem({{PasteboardType::string, "one line"},
                                           {PasteboardType::html, "<b>one line</b>"},
                                           {PasteboardType::png, "P"}})});
    EXPECT_TRUE(PRE::extract(pb(), false).didMaterializeData);
}

TEST_F(PasteboardContentTest, HTMLReferencesInCopyAndDragModes)
{
    const QString html = R"(<img src="https://cdn.example.com/image"><a href="https://example.com/page">p</a>)"
                         R"(<a href="https://example.com/doc.pdf">d</a><img src="/logo.png"><img src="~/.ssh/id_rsa">)"
                         R"(<img src="file:///etc/passwd">)";
    const QList<PasteboardItem> items{pasteboardItem({{PasteboardType::html, html.toUtf8()}})};
    auto copy = PRE::extract(items, false);
    EXPECT_TRUE(copy.localFileURLs.isEmpty());  // local paths named by HTML never become files
    EXPECT_EQ(copy.remoteURLs,
              (QList<QUrl>{QUrl("https://cdn.example.com/image"), QUrl("https://example.com/doc.pdf")}));
    auto drag = PRE::extract(items, true);
    EXPECT_TRUE(drag.localFileURLs.isEmpty());
    EXPECT_EQ(drag.remoteURLs.size(), 3);

    // Data URLs: PNG is written, SVG is dropped.
    const QList<PasteboardItem> data{
        pasteboardItem({{PasteboardType::html,
                         "<img src=\"data:image/png;base64,UE5H\n\"><img src=\"data:image/svg+xml,%3Csvg%3E\">"}})};
    auto written = PRE::extract(data, false);
    ASSERT_EQ(written.localFileURLs.size(), 1);
    EXPECT_TRUE(written.localFileURLs[0].fileName().startsWith("html-selection-"));
    EXPECT_TRUE(written.localFileURLs[0].fileName().endsWith(".png"));
    EXPECT_TRUE(written.remoteURLs.isEmpty());
}

TEST_F(PasteboardContentTest, URLTypeReferences)
{
    auto run = [&](const QString& url, bool drag) {
        return PRE::extract(QList<PasteboardItem>{pasteboardItem({{PasteboardType::url, url.toUtf8()}})}, drag);
    };
    EXPECT_EQ(run("https://x.org/a.zip", false).remoteURLs.size(), 1);
    EXPECT_TRUE(run("https://x.org", false).remoteURLs.isEmpty());
    EXPECT_EQ(run("https://x.org", true).remoteURLs.size(), 1);
    EXPECT_EQ(run("~/docs/a.txt", false).localFileURLs,
              (QList<QUrl>{QUrl::fromLocalFile(QDir::homePath() + "/docs/a.txt")}));
}

TEST_F(PasteboardContentTest, TriggerContentKinds)
{
    // Files copied in a file manager, with their names as text as well.
    pb().setExternalItems(
        {pasteboardItem({{PasteboardType::fileURL, "file:///home/u/a.txt"}, {PasteboardType::string, "a.txt"}}),
         pasteboardItem({{PasteboardType::fileURL, "file:///home/u/./b.txt"}})});
    auto files = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(files);
    EXPECT_EQ(files->kind, ContentKind::fileURLs);
    EXPECT_EQ(files->text, "file:///home/u/a.txt\nfile:///home/u/b.txt");

    // A file URL type that does not parse: no files, and the legacy list is not consulted.
    const QByteArray plist =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>~/x.txt</string></array></plist>";
    EXPECT_TRUE(PasteboardReading::readLocalFileURLs({pasteboardItem({{PasteboardType::fileURL, "::bad"}}),
                                                      pasteboardItem({{"NSFilenamesPboardType", plist}})})
                    .isEmpty());
    EXPECT_EQ(PasteboardReading::readLocalFileURLs({pasteboardItem({{"NSFilenamesPboardType", plist}})}),
              (QList<QUrl>{QUrl::fromLocalFile(QDir::homePath() + "/x.txt")}));

    pb().setExternalString("see https://example.com/page for more");
    auto text = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, ContentKind::text);
    EXPECT_TRUE(text->remoteFileURLs.isEmpty());

    pb().setExternalString("get https://example.com/file.zip now");
    auto remote = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->kind, ContentKind::remoteFileURLs);
    EXPECT_EQ(remote->text, "get https://example.com/file.zip now");

    pb().setExternalString(" \n\t ");
    EXPECT_EQ(ClipboardTriggerContent::fromPasteboard(pb()), std::nullopt);

    // A structured copy whose plain text is a hashed image name takes the HTML's text.
    pb().setExternalItems({pasteboardItem({{PasteboardType::string, "0123456789abcdef0123.png"},
                                           {PasteboardType::html, "<div>real</div><div>text</div>"},
                                           {"com.excel.sheet", "x"}})});
    EXPECT_EQ(PasteboardReading::triggerText(pb().items()), "real\ntext");
}

TEST_F(PasteboardContentTest, EditorEvidence)
{
    QByteArray le;
    for (QChar c : QString("vscode-editor-data")) {
        le += char(c.unicode());
        le += '\0';
    }
    pb().setExternalItems({pasteboardItem(
        {{PasteboardType::string, "code"}, {PasteboardReading::chromiumWebCustomDataType, "xx" + le}})});
    auto content = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->editableTextEvidence, ClipboardEditableTextEvidence::chromiumEditorMetadata);
    QByteArray big(1048576 + 1 - 18, 'x');
    big += "vscode-editor-data";
    EXPECT_EQ(PasteboardReading::editableTextEvidence(
                  {pasteboardItem({{PasteboardReading::chromiumWebCustomDataType, big}})}),
              ClipboardEditableTextEvidence::none);
    big.remove(0, 1);
    EXPECT_EQ(PasteboardReading::editableTextEvidence(
                  {pasteboardItem({{PasteboardReading::chromiumWebCustomDataType, big}})}),
              ClipboardEditableTextEvidence::chromiumEditorMetadata);
}

TEST_F(PasteboardContentTest, DragPayload)
{
    auto imageDrag = FileDragResourcePayload::fromItems(
        {pasteboardItem({{PasteboardType::png, "IMG"}, {PasteboardType::url, "https://example.com/pic"}})});
    EXPECT_EQ(imageDrag.localFileURLs.size(), 1);
    EXPECT_TRUE(imageDrag.remoteResourceURLs.isEmpty());
    auto linkDrag =
        FileDragResourcePayload::fromItems({pasteboardItem({{PasteboardType::url, "https://example.com/page"}})});
    EXPECT_TRUE(linkDrag.localFileURLs.isEmpty());
    EXPECT_EQ(linkDrag.remoteResourceURLs, (QList<QUrl>{QUrl("https://example.com/page")}));
}

}  // namespace
