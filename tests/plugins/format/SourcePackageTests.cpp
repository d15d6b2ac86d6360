// The package builder, package validation and the bundle digest.
#include "SourceTestSupport.h"

#include "foundation/Crypto.h"

using namespace QuivyxSourceCodec;
using E = QuivyxSourceError;

namespace {

QuivyxSourcePackage build(const QuivyxSourceFileMap& files,
                          QuivyxSourceDocumentState state = QuivyxSourceDocumentState::sealed,
                          QuivyxSourceProfile profile = QuivyxSourceProfile::full)
{
    return makePackage(files, profile, state, QuivyxSourceLimits::standard);
}

std::optional<E> buildError(const QuivyxSourceFileMap& files,
                            const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard)
{
    return sourceError(
        [&] { makePackage(files, QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed, limits); });
}

}  // namespace

TEST(SourcePackage, BuildsEntriesInPackageOrder)
{
    QuivyxSourceFileMap files = validFiles();
    files.insert("ui/index.html", "<p>hi</p>");
    files.insert("icon.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QuivyxSourcePackage p = build(files);
    const QuivyxSourceHeader& h = p.header;
    QStringList paths, roles, types;
    for (const auto& e : h.entries) {
        paths.append(e.path);
        roles.append(e.role);
        types.append(e.mediaType);
    }
    EXPECT_EQ(paths, (QStringList{"manifest.json", "icon.png", "main.js", "ui/index.html"}));
    EXPECT_EQ(roles, (QStringList{"manifest", "asset", "script", "ui"}));
    EXPECT_EQ(types, (QStringList{"application/json", "image/png", "text/javascript", "text/html"}));
    EXPECT_EQ(h.entries[1].encoding, QuivyxSourceEntryEncoding::base64);
    EXPECT_EQ(h.entries[2].encoding, QuivyxSourceEntryEncoding::utf8);
    EXPECT_EQ(h.entries[2].sha256, QString::fromLatin1(Crypto::sha256(files.value("main.js")).toHex()));
    EXPECT_EQ(h.formatVersion, 1);
    EXPECT_EQ(h.requiredFeatures, (QStringList{"file-index", "utf8-blocks", "base64-blocks", "sha256"}));
    EXPECT_TRUE(h.optionalFeatures.isEmpty());
    EXPECT_EQ(h.entryCount, 4);
    qint64 total = 0;
    for (const QByteArray& b : files) total += b.size();
    EXPECT_EQ(h.totalDecodedBytes, total);
    ASSERT_TRUE(h.integrity);
    EXPECT_EQ(h.integrity->algorithm, "sha256");
    EXPECT_EQ(h.integrity->bundleDigest, bundleDigest(h, files));
    EXPECT_EQ(p.files, files);
}

TEST(SourcePackage, RolesMediaTypesAndEncodings)
{
    const struct {
        const char* path;
        const char* role;
        const char* type;
    } rows[] = {
        {"manifest.json", "manifest", "application/json"},
        {"lib/manifest.json", "asset", "application/json"},
        {"LOGO.PNG", "asset", "image/png"},
        {"README", "asset", "application/octet-stream"},
        {"page.htm", "asset", "application/octet-stream"},
        {"x.scpt", "script", "application/octet-stream"},
        {"a.MJS", "script", "text/javascript"},
        {"s.css", "ui", "text/css"},
        {"run.sh", "script", "application/x-sh"},
        {"t.applescript", "script", "text/x-applescript"},
        {"n.md", "asset", "text/plain"},
        {"p.jpeg", "asset", "image/jpeg"},
        {"v.svg", "asset", "image/svg+xml"},
        {"w.webp", "asset", "image/webp"},
        {"d.pdf", "asset", "application/pdf"},
        {"dir.v1/file", "asset", "application/octet-stream"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(entryRole(row.path), row.role) << row.path;
        EXPECT_EQ(mediaType(row.path), row.type) << row.path;
    }
    QuivyxSourceFileMap files = validFiles();
    files.insert("crlf.txt", "a\r\nb");
    files.insert("nul.txt", QByteArray("a\0b", 3));
    files.insert("latin1.txt", "caf\xE9");
    files.insert("empty.txt", "");
    for (const auto& e : build(files).header.entries) {
        if (e.path == "empty.txt") {
            EXPECT_EQ(e.encoding, QuivyxSourceEntryEncoding::utf8);
            EXPECT_EQ(e.decodedSize, 0);
            EXPECT_EQ(e.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        } else if (e.path.endsWith(".txt")) {
            EXPECT_EQ(e.encoding, QuivyxSourceEntryEncoding::base64) << qPrintable(e.path);
        }
    }
}

TEST(SourcePackage, BuilderRefusals)
{
    EXPECT_EQ(buildError({{"plugin/manifest.json", validManifest()}}), E::missingManifest("manifest.json"));
    EXPECT_EQ(buildError({{"manifest.json", validManifest()}, {"main.js", ""}, {"Main.js", ""}}),
              E::caseCollidingPath("main.js"));
    QuivyxSourceLimits limits;
    QuivyxSourceFileMap files = validFiles();
    limits.maximumEntryBytes = files.value("manifest.json").size();
    files.insert("big.bin", QByteArray(limits.maximumEntryBytes + 1, 'x'));
    EXPECT_EQ(buildError(files, limits),
              E::entryTooLarge("big.bin", limits.maximumEntryBytes + 1, limits.maximumEntryBytes));
    // Exactly at the limits passes.
    files["big.bin"] = QByteArray(limits.maximumEntryBytes, 'x');
    qint64 total = 0;
    for (const QByteArray& b : files) total += b.size();
    limits.maximumTotalDecodedBytes = total;
    EXPECT_EQ(buildError(files, limits), std::nullopt);
    limits.maximumTotalDecodedBytes = total - 1;
    const auto over = buildError(files, limits);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->errorCase(), E::Case::totalDecodedBytesExceeded);
    EXPECT_EQ(over->second(), total - 1);
    // The manifest checks run last.
    EXPECT_EQ(buildError({{"manifest.json", "{}"}}), E::invalidManifest("Missing or empty 'identifier'."));
}

TEST(SourcePackage, BundleDigest)
{
    const QuivyxSourceFileMap files = validFiles();
    const QuivyxSourceHeader h = build(files).header;
    // The digest text, written out by hand.
    QByteArray text = "QuivyxXSourceDigestV1\n1:1\n6:plugin\n4:full\n6:sealed\n13:manifest.json\n1:1\n"
                      "43:base64-blocks,file-index,sha256,utf8-blocks\n";
    for (const QString& path : {QStringLiteral("manifest.json"), QStringLiteral("main.js")}) {
        const QByteArray data = files.value(path);
        text += QByteArray::number(path.toUtf8().size()) + ":" + path.toUtf8() + "\n";
        text +=
            QByteArray::number(QByteArray::number(data.size()).size()) + ":" + QByteArray::number(data.size()) + "\n";
        text += "64:" + Crypto::sha256(data).toHex() + "\n";
    }
    EXPECT_EQ(h.integrity->bundleDigest, QString::fromLatin1(Crypto::sha256(text).toHex()));
    EXPECT_EQ(build(files).header, h);

    // Covered: file bytes, names, document state, profile.
    QuivyxSourceFileMap changed = files;
    changed["main.js"].append(' ');
    EXPECT_NE(build(changed).header.integrity, h.integrity);
    EXPECT_NE(build(files, QuivyxSourceDocumentState::draft).header.integrity, h.integrity);
    EXPECT_NE(build(files, QuivyxSourceDocumentState::sealed, QuivyxSourceProfile::snippet).header.integrity,
              h.integrity);
    // Not covered: feature order, optional features, roles and media types.
    QuivyxSourceHeader other = h;
    std::reverse(other.requiredFeatures.begin(), other.requiredFeatures.end());
    other.optionalFeatures = {"x"};
    other.entries[1].role = "asset";
    other.entries[1].mediaType = "text/plain";
    EXPECT_EQ(bundleDigest(other, files), h.integrity->bundleDigest);
    EXPECT_EQ(hexDigestString(QByteArray("\x00\xff\x10", 3)), "00ff10");
}

TEST(SourcePackage, ValidationInOrder)
{
    const QuivyxSourcePackage good = build(validFiles());
    struct Row {
        const char* what;
        std::function<void(QuivyxSourcePackage&)> change;
        std::optional<E> expected;
    };
    const Row rows[] = {
        {"missing file", [](auto& p) { p.files.remove("main.js"); }, E::missingFileBlock("main.js")},
        {"extra file", [](auto& p) { p.files.insert("x.js", ""); }, E::unexpectedFileBlock("x.js")},
        {"size", [](auto& p) { p.header.entries[1].decodedSize = 1; }, E::sizeMismatch("main.js")},
        {"digest", [](auto& p) { p.header.entries[1].sha256 = QString(64, 'a'); }, E::checksumMismatch("main.js")},
        {"sealed without digest", [](auto& p) { p.header.entries[1].sha256.reset(); }, E::missingIntegrity()},
        {"total", [](auto& p) { *p.header.totalDecodedBytes += 1; },
         E::invalidHeader("totalDecodedBytes does not match decoded content.")},
        {"sealed without integrity", [](auto& p) { p.header.integrity.reset(); }, E::missingIntegrity()},
        {"algorithm", [](auto& p) { p.header.integrity->algorithm = "sha512"; }, E::integrityMismatch()},
        {"bundle digest", [](auto& p) { p.header.integrity->bundleDigest = QString(64, '0'); }, E::integrityMismatch()},
        {"draft bare",
         [](auto& p) {
             p.header.documentState = QuivyxSourceDocumentState::draft;
             p.header.integrity.reset();
             p.header.totalDecodedBytes.reset();
             for (auto& e : p.header.entries) {
                 e.sha256.reset();
                 e.decodedSize.reset();
             }
         },
         std::nullopt},
        {"draft with bad algorithm",
         [](auto& p) {
             p.header.documentState = QuivyxSourceDocumentState::draft;
             p.header.integrity->algorithm = "md5";
         },
         E::integrityMismatch()},
    };
    for (const Row& row : rows) {
        QuivyxSourcePackage p = good;
        row.change(p);
        EXPECT_EQ(sourceError([&] { validatePackage(p, QuivyxSourceLimits::standard); }), row.expected) << row.what;
    }
}
