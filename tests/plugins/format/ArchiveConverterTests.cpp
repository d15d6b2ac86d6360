// The archive converter: plug-in roots, metadata entries, limits, and whole-document conversion.
#include "SourceTestSupport.h"
#include "ZipTestSupport.h"

#include "core/ZipReader.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/QuivyxSourceArchiveConverter.h"

using namespace QuivyxSourceArchiveConverter;
using E = QuivyxSourceError;

namespace {

const QuivyxSourceLimits& standard = QuivyxSourceLimits::standard;

RawArchive archive(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    RawArchive a;
    for (const auto& [name, content] : entries)
        a.entries.append({name, content, quint16(content.size() > 100 ? 8 : 0)});
    return a;
}

std::optional<E> filesError(const RawArchive& a, const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard)
{
    Scratch dir;
    const QUrl url = dir.write("p.zip", a.bytes());
    return sourceError([&] { filesFromArchive(url, limits); });
}

QuivyxSourceFileMap files(const RawArchive& a)
{
    Scratch dir;
    return filesFromArchive(dir.write("p.zip", a.bytes()), standard);
}

const QByteArray manifest = validManifest();
const QByteArray mainJs = "export function run() {}\n";

}  // namespace

TEST(ArchiveConverter, RootsAndMetadata)
{
    const QuivyxSourceFileMap expected{{"manifest.json", manifest}, {"main.js", mainJs}};
    EXPECT_EQ(files(archive({{"MyPlugin/", ""},
                             {"MyPlugin/manifest.json", manifest},
                             {"MyPlugin/main.js", mainJs},
                             {"MyPlugin/.DS_Store", "x"},
                             {"__MACOSX/MyPlugin/._main.js", "x"}})),
              expected);
    EXPECT_EQ(files(archive({{"manifest.json", manifest}, {"main.js", mainJs}})), expected);
    EXPECT_EQ(files(archive({{"a/b/manifest.json", manifest}, {"a/b/main.js", mainJs}})), expected);
    EXPECT_EQ(filesError(archive({{"a/b/manifest.json", manifest}, {"a/b/main.js", mainJs}, {"a/readme.txt", "r"}})),
              E::invalidArchive("Files outside the plugin root are not allowed."));
    const E oneManifest = E::invalidArchive("Archive must contain exactly one manifest.json.");
    EXPECT_EQ(filesError(archive({{"a/manifest.json", manifest}, {"b/manifest.json", manifest}})), oneManifest);
    EXPECT_EQ(filesError(archive({{"P/manifest.json", manifest}, {"P/docs/manifest.json", manifest}})), oneManifest);
    EXPECT_EQ(filesError(archive({{"main.js", mainJs}})), oneManifest);
    EXPECT_EQ(filesError(archive(
                  {{"P/manifest.json", manifest}, {"P/Icon.png", "1"}, {"P/icon.png", "2"}, {"P/main.js", mainJs}})),
              E::caseCollidingPath("icon.png"));
    // The manifest's content checks fail the whole read.
    EXPECT_EQ(filesError(archive(
                  {{"manifest.json", R"({"identifier":"i","name":"n","author":"a","description":"d","actions":[]})"}})),
              E::invalidManifest("Missing or empty 'version'."));
    // Unsafe relative paths (not metadata).
    EXPECT_EQ(filesError(archive({{"manifest.json", manifest}, {"main.js", mainJs}, {"lib//x.js", "x"}})),
              E::invalidPath("lib//x.js"));
}

TEST(ArchiveConverter, LimitsBeforeInflation)
{
    QList<std::pair<QByteArray, QByteArray>> many{{"P/manifest.json", manifest}};
    for (int i = 0; i < 512; ++i)
        many.append(std::pair<QByteArray, QByteArray>("P/f" + QByteArray::number(i) + ".js", "x"));
    many.append(std::pair<QByteArray, QByteArray>("P/", ""));
    many.append(std::pair<QByteArray, QByteArray>("__MACOSX/P/._f1.js", "x"));
    EXPECT_EQ(filesError(archive(many)), E::tooManyEntries(513, 512));
    // 512 files: the folder and metadata entries do not count, and the read goes on to the manifest.
    many.removeAt(1);
    EXPECT_EQ(filesError(archive(many)), E::missingReferencedFile("main.js"));

    // Declared sizes are refused before anything is extracted: a 4 GiB entry in a tiny file.
    RawArchive huge = archive({{"manifest.json", manifest}, {"main.js", mainJs}});
    huge.entries.append({"big.bin", "", 8, deflated("x"), std::nullopt, std::nullopt, 0xFFFFFFFFu});
    EXPECT_EQ(filesError(huge), E::entryTooLarge("big.bin", 0xFFFFFFFFll, standard.maximumEntryBytes));
    QuivyxSourceLimits limits;
    limits.maximumTotalDecodedBytes = manifest.size();
    const auto total = filesError(archive({{"manifest.json", manifest}, {"main.js", mainJs}}), limits);
    ASSERT_TRUE(total);
    EXPECT_EQ(total->errorCase(), E::Case::totalDecodedBytesExceeded);
}

TEST(ArchiveConverter, ReaderFailuresBecomeInvalidArchive)
{
    RawArchive badCrc = archive({{"manifest.json", manifest}, {"main.js", mainJs}});
    badCrc.entries[1].crc = 1;
    EXPECT_EQ(filesError(badCrc), E::invalidArchive("The ZIP entry checksum does not match its contents."));
    Scratch dir;
    EXPECT_EQ(sourceError([&] { filesFromArchive(dir.write("junk.zip", "not a zip at all, no"), standard); }),
              E::invalidArchive("The provided file is not a valid ZIP archive."));
    const auto missing = sourceError([&] { filesFromArchive(QUrl::fromLocalFile(dir.path("none.zip")), standard); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorCase(), E::Case::invalidArchive);
}

TEST(ArchiveConverter, WholeDocuments)
{
    Scratch dir;
    const QUrl url = dir.write(
        "p.zip",
        archive({{"P/manifest.json", manifest}, {"P/main.js", mainJs}, {"P/icon.png", QByteArray(300, '\0')}}).bytes());
    const QByteArray source =
        sourceFromArchive(url, QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed, standard);
    const QuivyxSourcePackage package = QuivyxSourceCodec::decode(source, standard);
    EXPECT_EQ(package.files, filesFromArchive(url, standard));
    const QByteArray zip = archiveFromSource(source, standard);
    EXPECT_EQ(zip, DeterministicZipWriter::makeArchive(package.files, standard));
    const QUrl back = dir.write("back.zip", zip);
    EXPECT_EQ(filesFromArchive(back, standard), package.files);
    EXPECT_EQ(sourceFromArchive(back, QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed, standard), source);
    EXPECT_EQ(sourceError([&] { archiveFromSource("garbage", standard); }), E::invalidMagic());
}
