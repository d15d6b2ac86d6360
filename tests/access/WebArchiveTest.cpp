#include "AccessFixture.h"

#include "access/ClipboardTriggerContent.h"
#include "access/PasteboardResourceExtractor.h"
#include "foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

namespace PRE = PasteboardResourceExtractor;
using P = PropertyList;

const QString webArchiveType = QStringLiteral("com.apple.webarchive");
const QString legacyWebArchiveType = QStringLiteral("Apple Web Archive pasteboard type");

// A web resource; empty arguments are left out.
P resource(const QString& url, const QString& mimeType = {}, const QByteArray& data = {})
{
    P r = P::fromDictionary();
    if (!url.isEmpty()) r.insert("WebResourceURL", P::fromString(url));
    if (!mimeType.isEmpty()) r.insert("WebResourceMIMEType", P::fromString(mimeType));
    if (!data.isEmpty()) r.insert("WebResourceData", P::fromData(data));
    return r;
}

P archive(const std::optional<P>& main, const P::Array& subresources = {}, const P::Array& subframes = {})
{
    P a = P::fromDictionary();
    if (main) a.insert("WebMainResource", *main);
    if (!subresources.empty()) a.insert("WebSubresources", P::fromArray(subresources));
    if (!subframes.empty()) a.insert("WebSubframeArchives", P::fromArray(subframes));
    return a;
}

QByteArray binary(const P& value)
{
    return *value.toBinary();
}

PasteboardItem itemWith(const QString& type, const QByteArray& data)
{
    PasteboardItem item;
    item.setData(type, data);
    return item;
}

class WebArchiveTest : public AccessTestWithTemporaryFolder {
protected:
    QString written(const QString& label, const QByteArray& data, const QString& extension) const
    {
        return resourcesFolder() + "/" + label + "-" + PRE::stableDataHashHex(data) + "." + extension;
    }
    static QStringList paths(const QList<QUrl>& urls)
    {
        QStringList list;
        for (const QUrl& url : urls) list << url.toLocalFile();
        return list;
    }
    static QStringList strings(const QList<QUrl>& urls)
    {
        QStringList list;
        for (const QUrl& url : urls) list << url.toString();
        return list;
    }
};

TEST(WebArchiveHelpersTest, ExtensionAndBaseName)
{
    struct Case {
        std::optional<QString> mime;
        std::optional<QUrl> url;
        std::optional<QString> extension;
    };
    const QList<Case> cases{
        {QString(" Image/PNG "), QUrl("https://x.org/a.gif"), QString("png")},  // the MIME type wins
        {QString("application/octet-stream"), QUrl("https://x.org/a.PNG"), QString("png")},
        {std::nullopt, QUrl("https://x.org/photo.jpeg"), QString("jpg")},
        {QString("text/css"), QUrl("https://x.org/site.css"), std::nullopt},
        {QString("image/png; charset=binary"), QUrl("https://x.org/page"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PRE::fileExtensionForWebResource(c.mime, c.url), c.extension)
            << c.url.value_or(QUrl()).toString().toStdString();
    EXPECT_EQ(PRE::webResourceBaseName(QUrl("https://x.org/images/photo.png?size=2")), "photo");
    EXPECT_EQ(PRE::webResourceBaseName(QUrl("https://x.org/archive.tar.gz")), "archive.tar");
    EXPECT_EQ(PRE::webResourceBaseName(QUrl("https://x.org/dir/")), "dir");
    EXPECT_EQ(PRE::webResourceBaseName(QUrl("https://x.org/")), std::nullopt);
    EXPECT_EQ(PRE::webResourceBaseName(std::nullopt), std::nullopt);
}

TEST_F(WebArchiveTest, ResourcesOfArchives)
{
    const QByteArray png("\x89PNG main"), jpeg("\xff\xd8 jpeg"), gif("GIF89a frame"), unknown("PNG by path"),
        css("body{}"), noURL("%PDF no url");
    struct Case {
        const char* name;
        QList<PasteboardItem> items;
        bool dragMode;
        QStringList local;   // written files
        QStringList remote;  // remote URLs
    };
    const P mainArchive =
        archive(resource("https://example.com/images/photo.png", "image/png", png),
                {resource("https://example.com/style.css", "text/css"),
                 resource("https://example.com/a.jpeg", "image/jpeg", jpeg), resource("https://example.com/folder/"),
                 resource("https://example.com/page"), P::fromString("not a resource")});
    const P framed = archive(std::nullopt, {},
                             {archive(resource("https://frames.example.com/f.gif", "image/gif", gif), {},
                                      {archive(resource("https://frames.example.com/deeper.pdf"))})});
    const QList<Case> cases{
        {"main image resource and subresources",
         {itemWith(webArchiveType, binary(mainArchive))},
         false,
         {written("photo", png, "png"), written("a", jpeg, "jpg")},
         {"https://example.com/style.css"}},
        {"the same in drag mode: a page without extension stays out",
         {itemWith(webArchiveType, binary(mainArchive))},
         true,
         {written("photo", png, "png"), written("a", jpeg, "jpg")},
         {"https://example.com/style.css"}},
        {"subframe archive inside a subframe archive",
         {itemWith(legacyWebArchiveType, binary(framed))},
         false,
         {written("f", gif, "gif")},
         {"https://frames.example.com/deeper.pdf"}},
        {"resource without data falls back to its URL",
         {itemWith(webArchiveType, binary(archive(resource("https://example.com/doc.pdf", "application/pdf"))))},
         false,
         {},
         {"https://example.com/doc.pdf"}},
        {"unknown MIME type and a .png path",
         {itemWith(webArchiveType,
                   binary(archive(resource("https://example.com/pic.png", "application/octet-stream", unknown))))},
         false,
         {written("pic", unknown, "png")},
         {}},
        {"data without a known kind falls back to its URL",
         {itemWith(webArchiveType, binary(archive(resource("https://example.com/site.css", "text/css", css))))},
         false,
         {},
         {"https://example.com/site.css"}},
        {"resource without URL is labelled generically",
         {itemWith(webArchiveType, binary(archive(resource({}, "application/pdf", noURL))))},
         false,
         {written("webarchive-resource", noURL, "pdf")},
         {}},
        {"file URLs named by a page never become local files",
         {itemWith(webArchiveType,
                   binary(archive(resource("file:///etc/passwd"), {resource("file:///home/user/.ssh/id_rsa.pdf")})))},
         true,
         {},
         {}},
        {"XML property list",
         {itemWith(webArchiveType, *archive(resource("https://example.com/x.zip")).toXML())},
         false,
         {},
         {"https://example.com/x.zip"}},
        {"not a property list", {itemWith(webArchiveType, "<html>not a plist</html>")}, true, {}, {}},
        {"a property list that is an array",
         {itemWith(webArchiveType, binary(P::fromArray({archive(resource("https://example.com/x.zip"))})))},
         true,
         {},
         {}},
        {"shapes that do not fit are ignored",
         {itemWith(webArchiveType,
                   binary(P::fromDictionary({{"WebMainResource", P::fromString("x")},
                                             {"WebSubresources", P::fromBool(true)},
                                             {"WebSubframeArchives", P::fromArray({P::fromInteger(3)})}})))},
         true,
         {},
         {}},
    };
    for (const Case& c : cases) {
        const PRE::Result result = PRE::extract(c.items, c.dragMode);
        EXPECT_EQ(paths(result.localFileURLs), c.local) << c.name;
        EXPECT_EQ(strings(result.remoteURLs), c.remote) << c.name;
        EXPECT_EQ(result.didMaterializeData, !c.local.isEmpty()) << c.name;
        for (const QString& path : c.local)
            EXPECT_TRUE(QFileInfo(path).isFile()) << c.name << " " << path.toStdString();
    }
    // The written bytes are the resource's own.
    QFile file(written("photo", png, "png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
}

TEST_F(WebArchiveTest, PasteboardAsAWholeAndStructuredCopies)
{
    const QByteArray png("whole png");
    const QByteArray bytes = binary(archive(resource("https://example.com/w.png", "image/png", png)));
    // Copied rich text with an archive: structured copies still collect archive resources.
    pb().setExternalItems({itemWith(PasteboardType::string, "a\tb"), [&] {
                               PasteboardItem item = itemWith(PasteboardType::html, "<table></table>");
                               item.setData(webArchiveType, bytes);
                               return item;
                           }()});
    const PRE::Result result = PRE::extract(pb(), false);
    EXPECT_EQ(paths(result.localFileURLs), QStringList{written("w", png, "png")});
    EXPECT_TRUE(result.didMaterializeData);

    // The trigger content offers the written file.
    pb().setExternalItems({itemWith(legacyWebArchiveType, bytes)});
    const std::optional<ClipboardTriggerContent> content = ClipboardTriggerContent::fromPasteboard(pb());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->kind, ClipboardTriggerContent::Kind::fileURLs);
    EXPECT_EQ(paths(content->fileURLs), QStringList{written("w", png, "png")});
}

TEST_F(WebArchiveTest, SubframeRecursionIsBounded)
{
    // Twenty levels of frames, each with an image of its own: only the bounded depth is walked.
    P nested = archive(resource("https://example.com/level20.png", "image/png", "level 20"));
    for (int level = 19; level >= 0; --level)
        nested = archive(resource(QString("https://example.com/level%1.png").arg(level), "image/png",
                                  QByteArray("level ") + QByteArray::number(level)),
                         {}, {nested});
    const PRE::Result result = PRE::extract(QList<PasteboardItem>{itemWith(webArchiveType, binary(nested))}, true);
    ASSERT_EQ(result.localFileURLs.size(), PRE::maxSubframeArchiveDepth + 1);
    EXPECT_EQ(result.localFileURLs.last().toLocalFile(),
              written(QString("level%1").arg(PRE::maxSubframeArchiveDepth),
                      QByteArray("level ") + QByteArray::number(PRE::maxSubframeArchiveDepth), "png"));
}

}  // namespace
