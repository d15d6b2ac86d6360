#include "clipboard/ClipboardHistoryPreviewImage.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using ClipboardHistoryPreviewImage::Preview;

QImage previewDecoded(const std::optional<Preview>& preview)
{
    if (!preview) return {};
    return QImage::fromData(QByteArray::fromBase64(preview->first.toLatin1()));
}

QImage previewGradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

QByteArray previewEncoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A grey PNG of width x height one-bit pixels, all black: a few kilobytes that announce that many
// pixels.
QByteArray previewHugePNG(quint32 width, quint32 height)
{
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                              crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 1;  // bit depth; colour type 0 (grey), no interlace
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    const QByteArray compressed = qCompress(rows, 9).mid(4);  // the zlib stream without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}

PasteboardItem previewPasteboardImage(const QImage& image)
{
    PasteboardItem item;
    item.setData(QStringLiteral("public.png"), previewEncoded(image, "PNG"));
    return item;
}

}  // namespace

TEST(ClipboardHistoryPreviewImage, EncodingLadder)
{
    QImage noise(128, 128, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) noise.setPixel(x, y, random.generate());
    struct Case {
        const char* name;
        QImage bitmap;
        QSize size;
        QString type;
    };
    const Case cases[] = {
        {"photo", previewGradient(4000, 3000), {128, 96}, QStringLiteral("public.png")},
        {"never enlarged", previewGradient(50, 20), {50, 20}, QStringLiteral("public.png")},
        {"a line keeps one pixel", previewGradient(10000, 1), {128, 1}, QStringLiteral("public.png")},
        {"noise beyond the PNG budget", noise, {128, 128}, QStringLiteral("public.jpeg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = ClipboardHistoryPreviewImage::encodeClipboardHistoryPreviewImage(c.bitmap);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->second, c.type);
        EXPECT_LE(QByteArray::fromBase64(preview->first.toLatin1()).size(), 65536);
        EXPECT_EQ(previewDecoded(preview).size(), c.size);
    }
}

TEST(ClipboardHistoryPreviewImage, SourcesFilesFirstThenThePasteboard)
{
    QTemporaryDir folder;
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("QUIVYX_HOME");
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    };
    const QUrl photo = write(folder.filePath("photo.jpg"), previewEncoded(previewGradient(4000, 3000), "JPEG"));
    const QUrl sizeless = write(folder.filePath("sizeless.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const QUrl brokenPDF = write(folder.filePath("broken.pdf"), "%PDF-1.4\n1 0 obj << /Type /Catalog");
    const QUrl text = write(folder.filePath("notes.txt"), "words");
    // Just above the limit: a decoder would read all of it (10,001 x 10,000 pixels).
    const QUrl bomb = write(folder.filePath("bomb.png"), previewHugePNG(10001, 10000));
    const QUrl own = write(home.filePath("own.png"), previewEncoded(previewGradient(300, 200), "PNG"));
    const PasteboardItem pasteboardImage = previewPasteboardImage(previewGradient(60, 40));
    PasteboardItem hugeOnPasteboard;
    hugeOnPasteboard.setData(QStringLiteral("public.png"), previewHugePNG(10001, 10000));

    using K = ClipboardHistoryKind;
    struct Case {
        const char* name;
        QList<PasteboardItem> items;
        K kind;
        QList<QUrl> files;
        QSize size;  // empty: no preview
    };
    const Case cases[] = {
        {"photo file", {}, K::file, {photo}, {128, 96}},
        {"unsized SVG, broken PDF, then the photo", {}, K::file, {sizeless, brokenPDF, photo}, {128, 96}},
        {"unsized SVG alone", {}, K::file, {sizeless}, {}},
        {"text file only", {pasteboardImage}, K::file, {text}, {}},
        {"too many pixels", {}, K::file, {bomb}, {}},
        {"too many pixels on the pasteboard", {hugeOnPasteboard}, K::image, {}, {}},
        {"our own container: the pasteboard image instead", {pasteboardImage}, K::image, {own}, {60, 40}},
        {"image data only", {pasteboardImage}, K::image, {}, {60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = ClipboardHistoryPreviewImage::clipboardHistoryPreviewImage(c.items, c.kind, c.files);
        EXPECT_EQ(preview ? previewDecoded(preview).size() : QSize(), c.size);
    }
    qputenv("QUIVYX_HOME", previousHome);
}
