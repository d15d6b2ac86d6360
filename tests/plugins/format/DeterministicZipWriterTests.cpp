// The deterministic ZIP writer: order, fixed fields, limits, and reading back with both readers.
#include "SourceTestSupport.h"
#include "ZipTestSupport.h"

#include "core/ZipReader.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/ZipReader.h"

using QuivyxCore::ZipSupport::le16;
using QuivyxCore::ZipSupport::le32;
using E = QuivyxSourceError;

namespace {

// Entry names in the order of the central directory.
QStringList centralNames(const QByteArray& zip)
{
    const char* end = zip.constData() + zip.size() - 22;
    const int total = le16(end + 10);
    qint64 pos = le32(end + 16);
    QStringList names;
    for (int i = 0; i < total; ++i) {
        const char* r = zip.constData() + pos;
        EXPECT_EQ(le32(r), 0x02014B50u);
        EXPECT_EQ(le16(r + 4), 0x0314);
        EXPECT_EQ(le16(r + 8), 0x0800);
        EXPECT_EQ(le16(r + 10), 0);
        EXPECT_EQ(le16(r + 12), 0);
        EXPECT_EQ(le16(r + 14), 0x0021);
        EXPECT_EQ(le32(r + 20), le32(r + 24));
        EXPECT_EQ(le32(r + 38), DeterministicZipWriter::externalAttributes);
        const int n = le16(r + 28);
        names.append(QString::fromUtf8(r + 46, n));
        pos += 46 + n;
    }
    return names;
}

}  // namespace

TEST(DeterministicZipWriter, OrderAndFixedFields)
{
    const QuivyxSourceFileMap files{
        {"main.js", "m"}, {"Zeta.js", "z"},        {"a.js", "a"}, {"a/b.js", "ab"},
        {"a.jsx", "x"},   {"manifest.json", "{}"}, {"b", "b"},
    };
    const QByteArray zip = DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard);
    EXPECT_EQ(centralNames(zip), (QStringList{"manifest.json", "Zeta.js", "a.js", "a.jsx", "a/b.js", "b", "main.js"}));
    // The first local header: stored, UTF-8, 1980-01-01 00:00, no extra field.
    EXPECT_EQ(le32(zip.constData()), 0x04034B50u);
    EXPECT_EQ(le16(zip.constData() + 4), 20);
    EXPECT_EQ(le16(zip.constData() + 6), 0x0800);
    EXPECT_EQ(le16(zip.constData() + 8), 0);
    EXPECT_EQ(le16(zip.constData() + 10), 0);
    EXPECT_EQ(le16(zip.constData() + 12), 0x21);
    EXPECT_EQ(le16(zip.constData() + 28), 0);
    EXPECT_EQ(zip.mid(30, 13), "manifest.json");

    EXPECT_TRUE(DeterministicZipWriter::entryPrecedes("manifest.json", "A.js"));
    EXPECT_FALSE(DeterministicZipWriter::entryPrecedes("A.js", "manifest.json"));
    EXPECT_TRUE(DeterministicZipWriter::entryPrecedes("a", "a.js"));
    EXPECT_TRUE(DeterministicZipWriter::entryPrecedes("Z.js", "a.js"));
    EXPECT_EQ(DeterministicZipWriter::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(DeterministicZipWriter::crc32(""), 0u);
}

TEST(DeterministicZipWriter, SameMapSameBytesWhateverTheFillOrder)
{
    QuivyxSourceFileMap forward;
    QuivyxSourceFileMap backward;
    QStringList paths;
    for (int i = 0; i < 50; ++i) paths.append(QStringLiteral("dir%1/file%2.txt").arg(i % 7).arg(i));
    paths.append("manifest.json");
    for (const QString& p : paths) forward.insert(p, p.toUtf8().repeated(3));
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) backward.insert(*it, it->toUtf8().repeated(3));
    EXPECT_EQ(DeterministicZipWriter::makeArchive(forward, QuivyxSourceLimits::standard),
              DeterministicZipWriter::makeArchive(backward, QuivyxSourceLimits::standard));
}

TEST(DeterministicZipWriter, EmptyMapIsTheBareEndRecord)
{
    const QByteArray zip = DeterministicZipWriter::makeArchive({}, QuivyxSourceLimits::standard);
    EXPECT_EQ(zip, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    Scratch dir;
    const QUrl url = dir.write("empty.zip", zip);
    EXPECT_TRUE(QuivyxCore::ZipReader(url).entries().isEmpty());
    EXPECT_THROW(ZipReader{url}, ZipReaderError);
}

TEST(DeterministicZipWriter, ReadsBackWithBothReaders)
{
    QuivyxSourceFileMap files = validFiles();
    files.insert("assets/blob.bin", QByteArray("\0\1\2\3\r\n", 6).repeated(1000));
    files.insert(QString::fromUtf8("\u00fcber.txt"), "utf8 name");
    Scratch dir;
    const QUrl url = dir.write("pkg.zip", DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
    QuivyxCore::ZipReader core(url);
    ZipReader app(url);
    ASSERT_EQ(core.entries().size(), files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const auto entry = core.entries().value(it.key());
        EXPECT_EQ(entry.compressionMethod, 0);
        EXPECT_EQ(entry.crc32, DeterministicZipWriter::crc32(it.value()));
        EXPECT_EQ(core.extractData(entry, noMaximum), it.value());
        EXPECT_EQ(app.extractData(app.entries().value(it.key()), noMaximum), it.value());
    }
}

TEST(DeterministicZipWriter, Refusals)
{
    EXPECT_EQ(sourceError([] {
                  DeterministicZipWriter::makeArchive({{"../x", ""}}, QuivyxSourceLimits::standard);
              }),
              E::invalidPath("../x"));
    QuivyxSourceFileMap many;
    for (int i = 0; i < 513; ++i) many.insert(QStringLiteral("f%1").arg(i), {});
    EXPECT_EQ(sourceError([&] { DeterministicZipWriter::makeArchive(many, QuivyxSourceLimits::standard); }),
              E::tooManyEntries(513, 512));
    // Beyond the 16-bit fields of plain ZIP.
    for (int i = 513; i < 65536; ++i) many.insert(QStringLiteral("f%1").arg(i), {});
    EXPECT_EQ(sourceError([&] { DeterministicZipWriter::makeArchive(many, 100000, 1024); }), E::zip32LimitExceeded());
    const QString longName(70000, 'n');
    EXPECT_EQ(sourceError([&] {
                  DeterministicZipWriter::makeArchive({{longName, "x"}}, 10, 100000);
              }),
              E::zip32LimitExceeded());
}
