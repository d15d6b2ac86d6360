// The core module's strict ZIP reader: every structural refusal and the CRC-32 check.
#include "ZipTestSupport.h"

#include "core/Plugin.h"
#include "core/ZipReader.h"
#include "foundation/QuivyxError.h"

#include <gtest/gtest.h>

#include <functional>

namespace CoreZipReaderTests {

using QuivyxCore::ZipReader;
using QuivyxCore::ZipReaderError;
using Case = ZipReaderError::Case;

namespace {

RawArchive valid()
{
    RawArchive a;
    a.entries = {{"manifest.json", "{}"}, {"main.js", QByteArray("let x = 1;\n").repeated(50), 8}};
    return a;
}

std::optional<Case> openError(const QByteArray& bytes)
{
    Scratch dir;
    try {
        ZipReader reader(dir.write("a.zip", bytes));
    } catch (const ZipReaderError& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

std::optional<Case> extractError(const RawArchive& archive, const QString& path, qint64 maximum = noMaximum)
{
    Scratch dir;
    ZipReader reader(dir.write("a.zip", archive.bytes()));
    try {
        reader.extractData(reader.entries().value(path), maximum);
    } catch (const ZipReaderError& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

}  // namespace

TEST(CoreZipReader, ReadsValidArchivesAndTheEmptyOne)
{
    Scratch dir;
    const RawArchive a = valid();
    ZipReader reader(dir.write("a.zip", a.bytes()));
    EXPECT_EQ(reader.fileSize(), a.bytes().size());
    ASSERT_EQ(reader.entries().size(), 2);
    const ZipReader::Entry main = reader.entries().value("main.js");
    EXPECT_EQ(main.crc32, QuivyxCore::ZipSupport::crc32(a.entries[1].content));
    EXPECT_EQ(reader.extractData(main, noMaximum), a.entries[1].content);
    EXPECT_TRUE(reader.containsEntry("manifest.json"));
    EXPECT_FALSE(reader.containsEntry("manifest"));
    EXPECT_EQ(reader.entryNamed("main.js")->path, "main.js");

    // Exactly 22 bytes: an empty archive.
    ZipReader empty(dir.write("e.zip", RawArchive{}.bytes()));
    EXPECT_TRUE(empty.entries().isEmpty());
}

TEST(CoreZipReader, RefusesMalformedDirectories)
{
    struct Row {
        const char* what;
        std::function<void(RawArchive&)> change;
    };
    const Row rows[] = {
        {"disk number", [](RawArchive& a) { a.disk = 1; }},
        {"directory disk", [](RawArchive& a) { a.directoryDisk = 1; }},
        {"records on disk", [](RawArchive& a) { a.recordsOnDisk = 1; }},
        {"comment longer than the file", [](RawArchive& a) { a.commentLength = 10; }},
        {"directory offset past the end", [](RawArchive& a) { a.directoryOffset = 1u << 30; }},
        {"directory size past the end", [](RawArchive& a) { a.directorySize = 1u << 20; }},
        {"central signature", [](RawArchive& a) { a.entries[1].centralSignature = 0x12345678; }},
        {"record past the directory", [](RawArchive& a) { a.directorySize = 46 + 13 + 10; }},
        {"name not UTF-8", [](RawArchive& a) { a.entries[1].name = QByteArray("m\xC3", 2); }},
        {"duplicate path", [](RawArchive& a) { a.entries[1].name = "manifest.json"; }},
        {"bytes after the records", [](RawArchive& a) { a.afterDirectory = "junk"; }},
        {"more records declared", [](RawArchive& a) { a.total = 3; }},
    };
    for (const Row& row : rows) {
        RawArchive a = valid();
        row.change(a);
        EXPECT_EQ(openError(a.bytes()), Case::invalidArchive) << row.what;
    }
    // Too short, no end record, end record cut off.
    EXPECT_EQ(openError(QByteArray(21, '\0')), Case::invalidArchive);
    EXPECT_EQ(openError(QByteArray(64, 'x')), Case::invalidArchive);
    EXPECT_EQ(openError(QByteArray(40, 'x') + QByteArray("PK\x05\x06", 4) + QByteArray(17, '\0')),
              Case::invalidArchive);
    // Bytes after the comment are allowed.
    QByteArray tail = valid().bytes() + "trailing";
    EXPECT_EQ(openError(tail), std::nullopt);
    // An archive with no records must have an empty directory.
    RawArchive none = valid();
    none.total = 0;
    EXPECT_EQ(openError(none.bytes()), Case::invalidArchive);
    // Unopenable files are the platform's error.
    Scratch dir;
    EXPECT_THROW(ZipReader(QUrl::fromLocalFile(dir.path("missing.zip"))), QuivyxError);
}

TEST(CoreZipReader, ChecksEveryEntryOnExtraction)
{
    const QByteArray text = QByteArray("abcdefgh").repeated(64);
    struct Row {
        const char* what;
        RawEntry entry;
        std::optional<Case> expected;
    };
    const Row rows[] = {
        {"local signature",
         {"e", "x", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0x11111111},
         Case::invalidArchive},
        {"local name differs",
         {"e", "x", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QByteArray("f")},
         Case::invalidArchive},
        {"local name not UTF-8",
         {"e", "x", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QByteArray("\xFF")},
         Case::invalidArchive},
        {"data past the end", {"e", "x", 0, std::nullopt, std::nullopt, 50000, 50000}, Case::invalidArchive},
        {"stored sizes differ",
         {"e", "abc", 0, std::nullopt, std::nullopt, std::nullopt, 4},
         Case::unsupportedCompression},
        {"method 12", {"e", "abc", 12}, Case::unsupportedCompression},
        {"CRC-32", {"e", "abc", 0, std::nullopt, 0xDEADBEEF}, Case::checksumMismatch},
        {"deflate short",
         {"e", text, 8, std::nullopt, std::nullopt, std::nullopt, quint32(text.size() + 1)},
         Case::decompressionFailed},
        // The first declared bytes of a longer stream fail the CRC of the whole text.
        {"deflate long", {"e", text, 8, std::nullopt, std::nullopt, std::nullopt, 10}, Case::checksumMismatch},
        {"deflate empty input", {"e", "", 8, QByteArray(), 0, 0, 5}, Case::decompressionFailed},
        {"deflate size 0", {"e", "", 8, QByteArray("\xFF\xFF", 2), 0, std::nullopt, 0}, std::nullopt},
        {"deflate 4 GiB from a few bytes",
         {"e", "", 8, deflated("tiny"), std::nullopt, std::nullopt, 0xFFFFFFFFu},
         Case::decompressionFailed},
    };
    for (const Row& row : rows) {
        RawArchive a;
        a.entries = {row.entry};
        EXPECT_EQ(extractError(a, "e"), row.expected) << row.what;
    }
    // A local extra field is skipped.
    RawArchive extra;
    extra.entries = {{"e", "payload"}};
    extra.entries[0].extra = QByteArray(9, 'z');
    Scratch dir;
    ZipReader reader(dir.write("x.zip", extra.bytes()));
    EXPECT_EQ(reader.extractData(reader.entries().value("e"), noMaximum), "payload");
}

// The caller's maximum bounds every entry: one of exactly that size is read, a larger one refused.
TEST(CoreZipReader, CallersMaximum)
{
    const QByteArray text = QByteArray("0123456789").repeated(100);
    RawArchive a;
    a.entries = {{"stored", text}, {"deflated", text, 8}};
    for (const QString name : {"stored", "deflated"}) {
        EXPECT_EQ(extractError(a, name, text.size()), std::nullopt) << qPrintable(name);
        EXPECT_EQ(extractError(a, name, text.size() - 1), Case::decompressionFailed) << qPrintable(name);
    }
}

namespace {

qint64 extractWithCore(const QUrl& url, const QString& name, qint64 maximum)
{
    ZipReader reader(url);
    return reader.extractData(reader.entries().value(name), maximum).size();
}

}  // namespace

// Real bombs, with the maximum that the core module gives script entries.
TEST(CoreZipReaderBomb, RefusedUnderAnAddressSpaceLimit)
{
    if (addressSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    expectBombsRefused(BombBound::addressSpace, QuivyxCore::Plugin::maximumScriptEntryBytes, extractWithCore);
}

TEST(CoreZipReaderBomb, RefusedWithinResidentMemory)
{
    expectBombsRefused(BombBound::residentMemory, QuivyxCore::Plugin::maximumScriptEntryBytes, extractWithCore);
}

}  // namespace CoreZipReaderTests
