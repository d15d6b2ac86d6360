// The source document codec: round trips, the written layout, and every malformed case.
#include "SourceTestSupport.h"

using namespace QuivyxSourceCodec;
using E = QuivyxSourceError;

namespace {

const QuivyxSourceLimits& standardLimits = QuivyxSourceLimits::standard;

QByteArray document(const QuivyxSourceFileMap& files = validFiles(),
                    QuivyxSourceDocumentState state = QuivyxSourceDocumentState::sealed)
{
    return makeDocument(files, QuivyxSourceProfile::full, state, standardLimits);
}

std::optional<E> decodeError(const QByteArray& doc, const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard)
{
    return sourceError([&] { decode(doc, limits); });
}

// The document with its header replaced by the given JSON text.
QByteArray withHeader(const QByteArray& doc, const QByteArray& header)
{
    const qsizetype start = doc.indexOf('\n') + 1;
    const qsizetype end = doc.indexOf("\n##end-header\n");
    return doc.left(start) + header + doc.mid(end);
}

QByteArray headerOf(const QByteArray& doc)
{
    const qsizetype start = doc.indexOf('\n') + 1;
    return doc.mid(start, doc.indexOf("\n##end-header\n") - start);
}

}  // namespace

TEST(SourceCodec, RoundTripAndLayout)
{
    QuivyxSourceFileMap files = validFiles();
    files.insert("notes.txt", "##file fake\n\\backslash\n# single hash\nends with LF\n");
    files.insert("bin/data.bin", QByteArray("\0\1\2\r\n", 5).repeated(40));
    files.insert("empty.txt", "");
    files.insert("a.txt", "a\n");
    files.insert(QString::fromUtf8("d\u00e9j\u00e0 vu/file with spaces.js"), "x");
    const QByteArray doc = document(files);

    EXPECT_TRUE(doc.startsWith("##quivyxx-source 1\n{"));
    EXPECT_TRUE(doc.endsWith("##end-file notes.txt\n##eof\n"));
    EXPECT_TRUE(doc.contains("\n##file manifest.json\n"));
    EXPECT_LT(doc.indexOf("##file manifest.json"), doc.indexOf("##file a.txt"));
    EXPECT_LT(doc.indexOf("##file a.txt"), doc.indexOf("##file bin/data.bin"));
    EXPECT_TRUE(doc.contains(
        "\n##file notes.txt\n\\##file fake\n\\\\backslash\n# single hash\nends with LF\n\n##end-file notes.txt\n"));
    EXPECT_TRUE(doc.contains("\n##file empty.txt\n\n##end-file empty.txt\n"));
    EXPECT_TRUE(doc.contains("\n##file a.txt\na\n\n##end-file a.txt\n"));
    EXPECT_TRUE(doc.contains("\"pathSeparator\" : \"/\"") || doc.contains("\"pathSeparator\": \"/\""));
    // Base64 in lines of 76.
    const qsizetype b = doc.indexOf("##file bin/data.bin\n") + 20;
    EXPECT_EQ(doc.indexOf('\n', b) - b, 76);

    const QuivyxSourcePackage back = decode(doc, standardLimits);
    EXPECT_EQ(back.files, files);
    EXPECT_EQ(back, makePackage(files, QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed, standardLimits));
    EXPECT_EQ(encode(back, standardLimits), doc);
    EXPECT_EQ(document(files), doc);
}

TEST(SourceCodec, DecoderAcceptsMoreThanTheEncoderWrites)
{
    QuivyxSourceFileMap files = validFiles();
    files.insert("bin.dat", QByteArray("\0\xff", 2).repeated(100));
    const QByteArray doc = document(files);
    // No LF after ##eof, or several.
    EXPECT_EQ(decodeError(doc.chopped(1)), std::nullopt);
    EXPECT_EQ(decodeError(doc + "\n\n\n"), std::nullopt);
    // Compact JSON in any member order.
    EXPECT_EQ(decodeError(withHeader(doc, QByteArray::fromStdString(Json::parse(headerOf(doc).toStdString()).dump()))),
              std::nullopt);
    // Base64 in lines of 4.
    const qsizetype start = doc.indexOf("##file bin.dat\n") + 15;
    const qsizetype end = doc.indexOf("\n##end-file bin.dat");
    QByteArray b64 = doc.mid(start, end - start).replace("\n", "");
    QByteArray split;
    for (qsizetype i = 0; i < b64.size(); i += 4) split += (i ? "\n" : "") + b64.mid(i, 4);
    EXPECT_EQ(decode(doc.left(start) + split + doc.mid(end), standardLimits).files, files);
    // Blocks in another order, and a text block with no body line at all.
    QuivyxSourceFileMap withEmpty = validFiles();
    withEmpty.insert("empty.js", "");
    QByteArray reordered = document(withEmpty);
    reordered.replace("##file empty.js\n\n##end-file empty.js\n", "");
    reordered.replace("##eof\n", "##file empty.js\n##end-file empty.js\n##eof\n");
    EXPECT_EQ(decode(reordered, standardLimits).files, withEmpty);
    // A draft without sizes, digests or integrity.
    Json header = Json::parse(headerOf(document(validFiles(), QuivyxSourceDocumentState::draft)).toStdString());
    header.erase("integrity");
    header["totalDecodedBytes"] = nullptr;
    for (Json& e : header["entries"]) {
        e.erase("sha256");
        e["decodedSize"] = nullptr;
    }
    EXPECT_EQ(decodeError(withHeader(document(), QByteArray::fromStdString(header.dump()))), std::nullopt);
}

TEST(SourceCodec, MalformedDocuments)
{
    const QByteArray doc = document();
    const QByteArray header = headerOf(doc);
    const auto edit = [&](const char* from, const char* to) { return QByteArray(doc).replace(from, to); };
    const auto headerEdit = [&](const std::function<void(Json&)>& change) {
        Json h = Json::parse(header.toStdString());
        change(h);
        return withHeader(doc, QByteArray::fromStdString(h.dump(2)));
    };
    struct Row {
        const char* what;
        QByteArray input;
        std::optional<E> expected;
    };
    const Row rows[] = {
        {"empty", "", E::invalidMagic()},
        {"magic alone", "##quivyxx-source 1\n", E::invalidHeader("Missing ##end-header marker.")},
        {"wrong magic", "##quivyxx-source 2\n##end-header\n##eof\n", E::invalidMagic()},
        {"CR before bad UTF-8", "##quivyxx-source 1\r\n\xFF", E::invalidLineEndings()},
        {"CR in base64", edit("\n##eof", "\r\n##eof"), E::invalidLineEndings()},
        {"bad UTF-8", "##quivyxx-source 1\n\xC0\xAF", E::invalidUTF8()},
        {"header not an object", withHeader(doc, "[1]"), E::invalidHeader("Header must be a JSON object.")},
        {"unknown members", headerEdit([](Json& h) {
             h["zeta"] = 1;
             h["alpha"] = 2;
         }),
         E::invalidHeader("Unsupported header field 'alpha'.")},
        {"line endings in lower case", headerEdit([](Json& h) { h["serialization"]["textLineEndings"] = "lf"; }),
         E::invalidSerialization()},
        {"format 2", headerEdit([](Json& h) { h["formatVersion"] = 2; }), E::unsupportedFormatVersion(2)},
        {"total one more",
         headerEdit([](Json& h) { h["totalDecodedBytes"] = h["totalDecodedBytes"].get<qint64>() + 1; }),
         E::invalidHeader("totalDecodedBytes does not match decoded content.")},
        {"sealed without sha256", headerEdit([](Json& h) { h["entries"][1].erase("sha256"); }), E::missingIntegrity()},
        {"algorithm", headerEdit([](Json& h) { h["integrity"]["algorithm"] = "sha1"; }), E::integrityMismatch()},
        {"content after eof", doc + " \n", E::malformedFileBlock("Content after ##eof")},
        {"empty line between blocks", edit("##end-file manifest.json\n", "##end-file manifest.json\n\n"),
         E::malformedFileBlock("")},
        {"missing eof", doc.chopped(7), E::malformedFileBlock("Missing ##eof marker")},
        {"missing eof, ending in LF", doc.chopped(6), E::malformedFileBlock("")},
        {"end line missing", edit("##end-file main.js\n", ""), E::malformedFileBlock("main.js")},
        {"undeclared block", edit("##eof", "##file x.js\n##end-file x.js\n##eof"), E::unexpectedFileBlock("x.js")},
        {"second block", edit("##eof", "##file main.js\n##end-file main.js\n##eof"), E::duplicatePath("main.js")},
        {"missing block", edit("##file main.js\nexport function run() {}\n\n##end-file main.js\n", ""),
         E::missingFileBlock("main.js")},
        {"bad escape", edit("export function", "\\export function"), E::malformedEscape("main.js")},
        {"unescaped ##", edit("export function", "##export function"), E::malformedEscape("main.js")},
    };
    for (const Row& row : rows) EXPECT_EQ(decodeError(row.input), row.expected) << row.what;

    // Parser and decoder failures are invalidHeader with their description.
    EXPECT_EQ(decodeError("##quivyxx-source 1\n##end-header\n##eof\n")->errorCase(), E::Case::invalidHeader);
    EXPECT_EQ(decodeError(headerEdit([](Json& h) { h.erase("entries"); }))->errorCase(), E::Case::invalidHeader);
    EXPECT_EQ(decodeError(headerEdit([](Json& h) { h["profile"] = "huge"; }))->errorCase(), E::Case::invalidHeader);
    EXPECT_EQ(decodeError(headerEdit([](Json& h) { h["entryCount"] = "2"; }))->errorCase(), E::Case::invalidHeader);
    EXPECT_EQ(decodeError(headerEdit([](Json& h) { h["integrity"] = nullptr; })), E::missingIntegrity());

    // Base64 blocks.
    QuivyxSourceFileMap files = validFiles();
    files.insert("b.bin", QByteArray("\0\0\0", 3));
    const QByteArray binary = document(files);
    EXPECT_EQ(decodeError(QByteArray(binary).replace("AAAA", "AA AA")), E::invalidBase64("b.bin"));
    EXPECT_EQ(decodeError(QByteArray(binary).replace("AAAA", "AAA")), E::invalidBase64("b.bin"));
    EXPECT_EQ(decodeError(QByteArray(binary).replace("AAAA", "A=AA")), E::invalidBase64("b.bin"));
}

TEST(SourceCodec, Limits)
{
    const QByteArray doc = document();
    QuivyxSourceLimits limits;
    limits.maximumSourceBytes = doc.size();
    EXPECT_EQ(decodeError(doc, limits), std::nullopt);
    limits.maximumSourceBytes = doc.size() - 1;
    EXPECT_EQ(decodeError(doc, limits), E::sourceTooLarge(doc.size(), doc.size() - 1));
    EXPECT_EQ(sourceError([&] { encode(decode(doc, standardLimits), limits); }),
              E::sourceTooLarge(doc.size(), doc.size() - 1));
    limits = {};
    limits.maximumHeaderBytes = headerOf(doc).size();
    EXPECT_EQ(decodeError(doc, limits), std::nullopt);
    limits.maximumHeaderBytes -= 1;
    EXPECT_EQ(decodeError(doc, limits), E::headerTooLarge());
    EXPECT_EQ(sourceError([&] { encode(decode(doc, standardLimits), limits); }), E::headerTooLarge());
    limits = {};
    limits.maximumEntryBytes = 20;
    EXPECT_EQ(decodeError(doc, limits)->errorCase(), E::Case::entryTooLarge);
}

TEST(SourceCodec, EncoderRefusesTextEntriesThatCannotBeText)
{
    QuivyxSourcePackage p =
        makePackage(validFiles(), QuivyxSourceProfile::full, QuivyxSourceDocumentState::draft, standardLimits);
    p.header.integrity.reset();
    for (const QByteArray& bad : {QByteArray("a\rb"), QByteArray("a\0b", 3), QByteArray("\xFF")}) {
        QuivyxSourcePackage q = p;
        q.files["main.js"] = bad;
        q.header.entries[1].decodedSize = bad.size();
        q.header.entries[1].sha256.reset();
        q.header.totalDecodedBytes.reset();
        EXPECT_EQ(sourceError([&] { encode(q, standardLimits); }), E::malformedFileBlock("main.js"));
    }
    EXPECT_EQ(escapeTextLines("##a\n\\b\n#c\n"), "\\##a\n\\\\b\n#c\n");
    EXPECT_EQ(wrapBase64Lines(""), "");
    EXPECT_EQ(wrapBase64Lines(QString(80, 'A')), QString(76, 'A') + "\n" + QString(4, 'A'));
    EXPECT_EQ(magicLine, "##quivyxx-source 1");
}

#include "ZipTestSupport.h"

// A document written by an independent implementation (Python) decodes to the same files and
// carries the same bundle digest as ours.
TEST(SourceCodec, DecodesDocumentsOfAnIndependentWriter)
{
    QuivyxSourceFileMap files = validFiles();
    files.insert("notes.md", "##heading\n\\path\nplain\n");
    files.insert("icon.png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    files.insert(QString::fromUtf8("d\u00e9j\u00e0/vu.txt"), "accents");
    Scratch dir;
    for (const char* state : {"sealed", "draft"}) {
        QStringList args{qEnvironmentVariable("QUIVYX_SOURCE_DIR") + "/tests/plugins/format/write_source_document.py",
                         dir.path("doc.quivyxxs"), state};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            args.append(it.key() + "=" + QString::fromLatin1(it.value().toHex()));
        QByteArray out;
        ASSERT_EQ(run("python3", args, {}, &out), 0) << out.constData();
        const QuivyxSourcePackage package = decode(dir.read("doc.quivyxxs"), standardLimits);
        EXPECT_EQ(package.files, files);
        const auto ourState = QString::fromLatin1(state) == "sealed" ? QuivyxSourceDocumentState::sealed
                                                                     : QuivyxSourceDocumentState::draft;
        EXPECT_EQ(package.header.integrity,
                  makePackage(files, QuivyxSourceProfile::full, ourState, standardLimits).header.integrity);
    }
}
