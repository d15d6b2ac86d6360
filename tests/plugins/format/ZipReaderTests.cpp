// The application's ZIP reader: lenient directory reading, extraction and the tolerant lookup.
#include "ZipTestSupport.h"

#include "foundation/QuivyxError.h"
#include "plugins/format/ZipReader.h"

#include <gtest/gtest.h>

using Case = ZipReaderError::Case;

namespace {

std::optional<Case> openError(const QUrl& url)
{
    try {
        ZipReader reader(url);
    } catch (const ZipReaderError& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

std::optional<Case> extractError(const ZipReader& reader, const QString& path, qint64 maximum = noMaximum)
{
    try {
        reader.extractData(reader.entries().value(path), maximum);
    } catch (const ZipReaderError& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

}  // namespace

TEST(ZipReader, ReadsStoredAndDeflatedEntries)
{
    Scratch dir;
    const QByteArray text = QByteArray("hello plug-in ").repeated(200);
    RawArchive a;
    a.entries = {{"manifest.json", "{}"}, {"lib/main.js", text, 8}, {"empty.txt", ""}, {"empty-deflated", "", 8}};
    ZipReader reader(dir.write("a.zip", a.bytes()));
    ASSERT_EQ(reader.entries().size(), 4);
    const ZipReader::Entry main = reader.entries().value("lib/main.js");
    EXPECT_EQ(main.compressionMethod, 8);
    EXPECT_EQ(main.uncompressedSize, text.size());
    EXPECT_LT(main.compressedSize, text.size());
    EXPECT_EQ(reader.extractData(main, noMaximum), text);
    EXPECT_EQ(reader.extractData(reader.entries().value("manifest.json"), noMaximum), "{}");
    EXPECT_EQ(reader.extractData(reader.entries().value("empty.txt"), noMaximum), "");
    EXPECT_EQ(reader.extractData(reader.entries().value("empty-deflated"), noMaximum), "");
    EXPECT_LE(qAbs(main.lastModified.secsTo(QDateTime::currentDateTime())), 5);
}

TEST(ZipReader, DirectoryEdgeCases)
{
    Scratch dir;
    // Only an empty end record (22 bytes): refused.
    EXPECT_EQ(openError(dir.write("empty.zip", RawArchive{}.bytes())), Case::invalidArchive);
    // No end record at all, or one cut off (fewer than 20 bytes after the signature).
    EXPECT_EQ(openError(dir.write("none.zip", QByteArray(100, 'x'))), Case::invalidArchive);
    EXPECT_EQ(openError(dir.write("cut.zip", QByteArray(40, 'x') + QByteArray("PK\x05\x06", 4) + QByteArray(15, '\0'))),
              Case::invalidArchive);
    // A declared total beyond the records present.
    RawArchive more;
    more.entries = {{"a.txt", "a"}};
    more.total = 3;
    EXPECT_EQ(openError(dir.write("more.zip", more.bytes())), Case::invalidArchive);
    // A total of 0 reads nothing, whatever the directory holds.
    RawArchive zero;
    zero.entries = {{"a.txt", "a"}};
    zero.total = 0;
    zero.recordsOnDisk = 0;
    ZipReader zeroReader(dir.write("zero.zip", zero.bytes()));
    EXPECT_TRUE(zeroReader.entries().isEmpty());
    // Missing files are the platform's error.
    EXPECT_THROW(ZipReader(QUrl::fromLocalFile(dir.path("missing.zip"))), QuivyxError);
    EXPECT_THROW(ZipReader(QUrl::fromLocalFile(dir.path(""))), QuivyxError);
}

TEST(ZipReader, LaterEndRecordInCommentWins)
{
    Scratch dir;
    RawArchive a;
    a.entries = {{"a.txt", "a"}};
    // A complete empty end record inside the comment is taken: the archive reads as empty.
    a.comment = QByteArray("note ") + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    ZipReader reader(dir.write("c.zip", a.bytes()));
    EXPECT_TRUE(reader.entries().isEmpty());
}

TEST(ZipReader, DuplicateNamesKeepTheLaterRecordAndBadUtf8IsReplaced)
{
    Scratch dir;
    RawArchive a;
    a.entries = {{"a.txt", "first"}, {"a.txt", "second"}, {QByteArray("bad\xFFname", 8), "x"}};
    ZipReader reader(dir.write("d.zip", a.bytes()));
    ASSERT_EQ(reader.entries().size(), 2);
    EXPECT_EQ(reader.extractData(reader.entries().value("a.txt"), noMaximum), "second");
    EXPECT_TRUE(reader.entries().contains(QStringLiteral("bad\uFFFDname")));
}

TEST(ZipReader, ExtractionFailures)
{
    Scratch dir;
    const QByteArray text = QByteArray("0123456789").repeated(100);
    RawArchive a;
    a.entries = {
        {"method12", "abc", 12},
        {"unequal", "abc", 0, std::nullopt, std::nullopt, std::nullopt, 5},
        {"short", text, 8, std::nullopt, std::nullopt, std::nullopt, quint32(text.size() + 10)},
        {"long", text, 8, std::nullopt, std::nullopt, std::nullopt, 100},
        {"garbage", "", 8, QByteArray("\xFF\xFF\xFF\xFF", 4), std::nullopt, std::nullopt, 10},
        // 4 GiB - 1 declared from a few bytes: refused without making the buffer.
        {"huge", "", 8, deflated("tiny"), std::nullopt, std::nullopt, 0xFFFFFFFFu},
    };
    ZipReader reader(dir.write("e.zip", a.bytes()));
    EXPECT_EQ(extractError(reader, "method12"), Case::unsupportedCompression);
    EXPECT_EQ(extractError(reader, "unequal"), Case::unsupportedCompression);
    EXPECT_EQ(extractError(reader, "short"), Case::decompressionFailed);
    EXPECT_EQ(extractError(reader, "garbage"), Case::decompressionFailed);
    EXPECT_EQ(extractError(reader, "huge"), Case::decompressionFailed);
    // A stream that yields more than declared is cut at the declared size.
    EXPECT_EQ(reader.extractData(reader.entries().value("long"), noMaximum), text.left(100));
    // A failed extraction leaves the reader usable.
    EXPECT_EQ(extractError(reader, "long"), std::nullopt);
}

// The caller's maximum bounds every entry: one of exactly that size is read, a larger one refused.
TEST(ZipReader, CallersMaximum)
{
    Scratch dir;
    const QByteArray text = QByteArray("0123456789").repeated(100);
    RawArchive a;
    a.entries = {{"stored", text}, {"deflated", text, 8}};
    ZipReader reader(dir.write("m.zip", a.bytes()));
    for (const QString name : {"stored", "deflated"}) {
        EXPECT_EQ(extractError(reader, name, text.size()), std::nullopt) << qPrintable(name);
        EXPECT_EQ(extractError(reader, name, text.size() - 1), Case::decompressionFailed) << qPrintable(name);
    }
}

TEST(ZipReader, StoredDataCutByEndOfFileComesBackShort)
{
    Scratch dir;
    RawArchive a;
    a.entries = {{"a.txt", "abcdef", 0, std::nullopt, std::nullopt, 100000, 100000}};
    const QByteArray bytes = a.bytes();
    ZipReader reader(dir.write("f.zip", bytes));
    const QByteArray data = reader.extractData(reader.entries().value("a.txt"), noMaximum);
    EXPECT_TRUE(data.startsWith("abcdef"));
    EXPECT_EQ(data.size(), bytes.size() - 30 - 5);
    // A local header cut off by the end of the file.
    ZipReader::Entry cut = reader.entries().value("a.txt");
    cut.offset = bytes.size() - 10;
    EXPECT_EQ(extractError(reader, "a.txt"), std::nullopt);
    EXPECT_THROW(reader.extractData(cut, noMaximum), ZipReaderError);
}

TEST(ZipReader, FindEntry)
{
    Scratch dir;
    RawArchive a;
    a.entries = {
        {"icon.png", "exact"},
        {"one/icon.png", "one deep"},
        {"b/x/icon.png", "two deep b"},
        {"a/x/icon.png", "two deep a"},
        {"zz/logo.png", "zz"},
        {"aa/logo.png", "aa"},
        {"__MACOSX/meta.json", "m"},
        {"lib/__MACOSX/script.js", "m"},
        {"lib/._hidden.js", "m"},
        {"folder/", ""},
        {QString::fromUtf8("caf\u00e9/r\u00e9sum\u00e9.txt").normalized(QString::NormalizationForm_D).toUtf8(), "nfd"},
    };
    ZipReader reader(dir.write("g.zip", a.bytes()));
    const auto found = [&](const QString& name) -> QString {
        const auto e = reader.findEntry(name);
        return e ? e->path : QStringLiteral("<none>");
    };
    EXPECT_EQ(found("icon.png"), "icon.png");
    EXPECT_EQ(found("/icon.png/"), "icon.png");
    EXPECT_EQ(found("x/icon.png"), "a/x/icon.png");
    EXPECT_EQ(found("logo.png"), "aa/logo.png");
    EXPECT_EQ(found(""), "<none>");
    EXPECT_EQ(found("///"), "<none>");
    EXPECT_EQ(found("meta.json"), "<none>");
    EXPECT_EQ(found("script.js"), "<none>");
    EXPECT_EQ(found("._hidden.js"), "<none>");
    EXPECT_EQ(found("folder"), "<none>");
    EXPECT_EQ(found("folder/"), "<none>");
    // Canonical equivalence: an NFC name finds the NFD path.
    const auto nfd = reader.findEntry(QString::fromUtf8("r\u00e9sum\u00e9.txt"));
    ASSERT_TRUE(nfd);
    EXPECT_EQ(reader.extractData(*nfd, noMaximum), "nfd");
    // Without the exact match, the shallower one wins.
    RawArchive b;
    b.entries = {{"one/icon.png", "1"}, {"a/x/icon.png", "2"}};
    ZipReader second(dir.write("h.zip", b.bytes()));
    EXPECT_EQ(second.findEntry("icon.png")->path, "one/icon.png");
}

#include "core/ZipReader.h"
#include "plugins/format/QuivyxSourceLimits.h"

#include <sys/resource.h>

namespace {

// Extracts both entries under a 1 GiB address-space limit; 0 when every one is refused or short.
int extractUnderLimit(const QUrl& url)
{
    const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    int refused = 0;
    ZipReader app(url);
    QuivyxCore::ZipReader core(url);
    for (const QString& name : {QStringLiteral("deflated"), QStringLiteral("stored")}) {
        try {
            if (app.extractData(app.entries().value(name), noMaximum).size() < 1000)
                ++refused;  // the stored entry comes back as what the file holds
        } catch (const ZipReaderError&) {
            ++refused;
        }
        try {
            core.extractData(core.entries().value(name), noMaximum);
        } catch (const QuivyxCore::ZipReaderError&) {
            ++refused;
        }
    }
    return refused == 4 ? 0 : 1;
}

}  // namespace

// Declared sizes are not allocations: both readers refuse 4 GiB entries of a tiny file while the
// process may map no more than 1 GiB.
TEST(ZipReaderDeathTest, DeclaredSizesAreNeverAllocated)
{
    if (addressSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    Scratch dir;
    RawArchive a;
    a.entries = {
        {"deflated", "", 8, deflated("tiny"), std::nullopt, std::nullopt, 0xFFFFFFF0u},
        {"stored", "abc", 0, std::nullopt, std::nullopt, 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    const QUrl url = dir.write("h.zip", a.bytes());
    EXPECT_EXIT(std::_Exit(extractUnderLimit(url)), ::testing::ExitedWithCode(0), "");
}

namespace {

qint64 extractWithApp(const QUrl& url, const QString& name, qint64 maximum)
{
    ZipReader reader(url);
    return reader.extractData(reader.entries().value(name), maximum).size();
}

}  // namespace

// Real bombs, with the maximum that plug-in packages get.
TEST(ZipReaderBomb, RefusedUnderAnAddressSpaceLimit)
{
    if (addressSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    expectBombsRefused(BombBound::addressSpace, QuivyxSourceLimits::standard.maximumEntryBytes, extractWithApp);
}

TEST(ZipReaderBomb, RefusedWithinResidentMemory)
{
    expectBombsRefused(BombBound::residentMemory, QuivyxSourceLimits::standard.maximumEntryBytes, extractWithApp);
}
