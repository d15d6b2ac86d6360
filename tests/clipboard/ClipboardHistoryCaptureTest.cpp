#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryCapture.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace {

using K = ClipboardHistoryKind;

PasteboardItem captureItem(std::initializer_list<std::pair<QString, QByteArray>> entries)
{
    PasteboardItem item;
    for (const auto& [type, data] : entries) item.setData(type, data);
    return item;
}

QByteArray captureImageBytes(int side, const char* format)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

TEST(ClipboardHistoryCapture, Classification)
{
    using ClipboardHistoryCapture::classifyClipboardHistoryKind;
    struct Case {
        const char* name;
        std::optional<QString> text;
        QStringList types;
        QList<QUrl> files;
        K expected;
    };
    const Case cases[] = {
        {"file", QStringLiteral("x"), {}, {QUrl::fromLocalFile("/tmp/a")}, K::file},
        {"remote file", QStringLiteral("https://h.example/a.zip"), {}, {}, K::remoteFile},
        {"link", QStringLiteral("https://h.example/page"), {}, {}, K::link},
        {"other scheme", QStringLiteral("mailto:a@b.c"), {}, {}, K::link},
        {"cells with html", QStringLiteral("a\tb"), {"public.html", "public.png"}, {}, K::richText},
        {"cells with image", QStringLiteral("a\tb"), {"public.png"}, {}, K::text},
        {"image", std::nullopt, {"public.png"}, {}, K::image},
        {"pdf", std::nullopt, {"com.adobe.pdf"}, {}, K::pdf},
        {"plain", QStringLiteral("hello world"), {}, {}, K::text},
        {"nothing", std::nullopt, {}, {}, K::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyClipboardHistoryKind(c.text, c.files, {}, c.types), c.expected) << c.name;
}

TEST_F(ClipboardStoreFixture, CaptureIgnoresConcealedAndIgnoredContent)
{
    using namespace ClipboardHistoryCapture;
    const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
    const Settings defaults;
    const auto password = captureItem({{PasteboardType::string, "hunter2"}, {PasteboardType::concealed, ""}});
    EXPECT_FALSE(makeClipboardHistoryItem({password}, std::nullopt, ClipboardHistoryOperation::copy, defaults, keys));
    Settings images;
    images.ignoredTypes = QStringList{QStringLiteral(" public.image ")};
    const auto png = captureItem({{PasteboardType::png, captureImageBytes(8, "PNG")}});
    EXPECT_FALSE(makeClipboardHistoryItem({png}, std::nullopt, ClipboardHistoryOperation::copy, images, keys));
    Settings none;
    none.ignoredTypes = QStringList{};
    EXPECT_TRUE(makeClipboardHistoryItem({password}, std::nullopt, ClipboardHistoryOperation::copy, none, keys));
    // Nothing readable: no text, no files, no URLs, no data.
    const auto blank = captureItem({{QStringLiteral("org.example.empty"), QByteArray()}});
    EXPECT_FALSE(makeClipboardHistoryItem({blank}, std::nullopt, ClipboardHistoryOperation::copy, defaults, keys));
}

TEST_F(ClipboardStoreFixture, CaptureKeepsDataWithinTheLimitsAndFingerprintsContent)
{
    using namespace ClipboardHistoryCapture;
    const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
    Settings settings;
    settings.pasteAsPlainText = false;
    PasteboardItem big;
    for (int i = 0; i < 5; ++i)
        big.setData(QStringLiteral("org.example.part%1").arg(i), QByteArray(1'900'000, char('a' + i)));
    big.setData(QStringLiteral("org.example.small"), QByteArray(500'000, 'z'));
    big.setData(QStringLiteral("org.example.huge"), QByteArray(maxRepresentationBytes + 1, 'h'));
    const auto item = makeClipboardHistoryItem({big}, std::nullopt, ClipboardHistoryOperation::copy, settings, keys);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->byteCount, 8'100'000);
    EXPECT_TRUE(item->payloads.isEmpty());  // in the cache, not the record
    const auto stored = ClipboardHistoryPayloadCache::readPayloads(item->id, keys);
    ASSERT_EQ(stored.size(), 1);
    QStringList kept;
    for (const auto& r : stored[0].representations) kept << r.typeIdentifier;
    EXPECT_EQ(kept, (QStringList{"org.example.part0", "org.example.part1", "org.example.part2", "org.example.part3",
                                 "org.example.small"}));

    const auto rich =
        captureItem({{PasteboardType::string, "Hello  \n world"}, {PasteboardType::html, "<b>Hello</b>"}});
    const auto a = makeClipboardHistoryItem({rich}, {}, ClipboardHistoryOperation::copy, Settings{}, keys);
    const auto b = makeClipboardHistoryItem({rich}, {}, ClipboardHistoryOperation::cut, Settings{}, keys);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->kind, K::richText);
    EXPECT_EQ(a->preview, QStringLiteral("Hello world"));
    EXPECT_EQ(a->fullText, QStringLiteral("Hello  \n world"));
    EXPECT_EQ(a->contentHash, b->contentHash);
    EXPECT_EQ(a->contentHash.size(), 16);
    EXPECT_NE(a->id, b->id);
    EXPECT_TRUE(ClipboardHistoryPayloadCache::readPayloads(a->id, keys).isEmpty());  // plain text only
    EXPECT_EQ(ClipboardHistoryCapture::fnv1aHex(""), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(ClipboardHistoryCapture::fnv1aHex("a"), QStringLiteral("af63dc4c8601ec8c"));
}

TEST_F(ClipboardStoreFixture, AnImageTooLargeToKeepAsDataBecomesAPngFile)
{
    using namespace ClipboardHistoryCapture;
    const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
    const QByteArray bmp = captureImageBytes(1024, "BMP");
    ASSERT_GT(bmp.size(), maxRepresentationBytes);
    const auto copy = captureItem({{PasteboardType::bmp, bmp}});
    const auto first = makeClipboardHistoryItem({copy}, {}, ClipboardHistoryOperation::copy, Settings{}, keys);
    const auto second = makeClipboardHistoryItem({copy}, {}, ClipboardHistoryOperation::copy, Settings{}, keys);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->kind, K::image);
    EXPECT_EQ(first->preview, QStringLiteral("Clipboard Image.png"));
    ASSERT_EQ(first->localFilePaths.size(), 1);
    EXPECT_TRUE(first->localFilePaths[0].endsWith(first->id + QStringLiteral("/Clipboard Image.png")));
    EXPECT_EQ(QImage(first->localFilePaths[0]).size(), QSize(1024, 1024));
    EXPECT_EQ(first->contentHash, second->contentHash);  // the file's folder is not part of it
    EXPECT_EQ(first->previewImageTypeIdentifier.has_value(), true);
    EXPECT_TRUE(ClipboardHistoryPayloadCache::preview(first->id, keys));
    // The store takes the capture as it is and merges the second.
    auto& s = open();
    s.recordCapturedItem(*first);
    s.recordCapturedItem(*second);
    EXPECT_EQ(s.countItems({}), 1);
}
