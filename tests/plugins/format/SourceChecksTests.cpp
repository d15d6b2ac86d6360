// Path, header and manifest checks.
#include "SourceTestSupport.h"

using namespace QuivyxSourceCodec;
using E = QuivyxSourceError;

namespace {

QuivyxSourceHeader validHeader()
{
    return makePackage(validFiles(), QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed,
                       QuivyxSourceLimits::standard)
        .header;
}

std::optional<E> headerError(const QuivyxSourceHeader& h)
{
    return sourceError([&] { validateHeader(h, 512, 1024); });
}

std::optional<E> manifestError(const QByteArray& manifest, const QuivyxSourceFileMap& files = validFiles())
{
    return sourceError([&] { validateManifest(manifest, files); });
}

}  // namespace

TEST(SourceChecks, ValidatePath)
{
    const QString e = QString::fromUtf8("\u00e9");  // two UTF-8 bytes
    const QString rejected[] = {
        "",
        "/a.js",
        "lib/",
        "a\\b.js",
        "a//b.js",
        "./a.js",
        "a/./b.js",
        "a/../b.js",
        "..",
        "__MACOSX/a.js",
        "lib/__MACOSX/a.js",
        "lib/.DS_Store",
        "._a.js",
        "lib/._a.js",
        "a\tb.js",
        QString::fromUtf8("a\u200Fb.js"),
        QString::fromUtf8("caf") + QChar(u'e') + QChar(0x0301) + ".js",
        QString("a") + QChar(0) + "b",
        QString(1022, 'x') + e + "y",
    };
    for (const QString& path : rejected)
        EXPECT_EQ(sourceError([&] { validatePath(path, 1024); }), E::invalidPath(path)) << qPrintable(path);
    const QString accepted[] = {"...js",
                                ".hidden",
                                "a.DS_Store.txt",
                                "x._y",
                                "lib/deep/file.js",
                                QString(1022, 'x') + e,
                                QString(1024, 'x'),
                                QString::fromUtf8("caf\u00e9.js")};
    for (const QString& path : accepted)
        EXPECT_EQ(sourceError([&] { validatePath(path, 1024); }), std::nullopt) << qPrintable(path);
    EXPECT_EQ(sourceError([&] { validatePath(QString(1025, 'x'), 1024); }), E::invalidPath(QString(1025, 'x')));
}

TEST(SourceChecks, ValidatePaths)
{
    EXPECT_EQ(sourceError([] {
                  validatePaths({"Icon.png", "a.js", "icon.png"}, 512, 1024);
              }),
              E::caseCollidingPath("icon.png"));
    EXPECT_EQ(sourceError([] {
                  validatePaths({QString::fromUtf8("Stra\u00dfe.js"), "STRASSE.js"}, 512, 1024);
              }),
              E::caseCollidingPath("STRASSE.js"));
    EXPECT_EQ(sourceError([] { validatePaths({"a.js", "b.js", "a.js"}, 512, 1024); }), E::duplicatePath("a.js"));
    QStringList many;
    for (int i = 0; i < 513; ++i) many.append(i == 0 ? QStringLiteral("../bad") : QStringLiteral("f%1.js").arg(i));
    EXPECT_EQ(sourceError([&] { validatePaths(many, 512, 1024); }), E::tooManyEntries(513, 512));
    many.removeFirst();
    EXPECT_EQ(sourceError([&] { validatePaths(many, 512, 1024); }), std::nullopt);
}

TEST(SourceChecks, ValidateHeaderInOrder)
{
    EXPECT_EQ(headerError(validHeader()), std::nullopt);
    struct Row {
        const char* what;
        std::function<void(QuivyxSourceHeader&)> change;
        std::optional<E> expected;
    };
    const QString features = QStringLiteral("Feature declarations must be unique and disjoint.");
    const Row rows[] = {
        {"format 2", [](auto& h) { h.formatVersion = 2; }, E::unsupportedFormatVersion(2)},
        {"manifest path", [](auto& h) { h.manifest.path = "plugin.json"; },
         E::invalidHeader("v1 requires manifest.json with schema version 1.")},
        {"schema 2", [](auto& h) { h.manifest.schemaVersion = 2; },
         E::invalidHeader("v1 requires manifest.json with schema version 1.")},
        {"line endings lower case", [](auto& h) { h.serialization.textLineEndings = "lf"; }, E::invalidSerialization()},
        {"required twice", [](auto& h) { h.requiredFeatures.append("sha256"); }, E::invalidHeader(features)},
        {"optional twice",
         [](auto& h) {
             h.optionalFeatures = {"x", "x"};
         },
         E::invalidHeader(features)},
        {"both lists", [](auto& h) { h.optionalFeatures = {"sha256"}; }, E::invalidHeader(features)},
        {"fifth required beats a missing one",
         [](auto& h) {
             h.requiredFeatures = {"file-index", "sha256", "zstd-blocks"};
         },
         E::unsupportedRequiredFeature("zstd-blocks")},
        {"missing baseline",
         [](auto& h) {
             h.requiredFeatures = {"sha256", "file-index"};
         },
         E::invalidHeader("Missing baseline required features: base64-blocks, utf8-blocks.")},
        {"any order",
         [](auto& h) {
             h.requiredFeatures = {"sha256", "base64-blocks", "utf8-blocks", "file-index"};
         },
         std::nullopt},
        {"free optional names", [](auto& h) { h.optionalFeatures = {"anything"}; }, std::nullopt},
        {"entry count", [](auto& h) { h.entryCount = 3; }, E::invalidHeader("entryCount does not match entries.")},
        {"unsafe entry path", [](auto& h) { h.entries[1].path = "../main.js"; }, E::invalidPath("../main.js")},
        {"case collision", [](auto& h) { h.entries[1].path = "MANIFEST.json"; }, E::caseCollidingPath("MANIFEST.json")},
        {"no manifest entry", [](auto& h) { h.entries[0].path = "other.json"; }, E::missingManifest("manifest.json")},
        {"negative size", [](auto& h) { h.entries[1].decodedSize = -1; },
         E::invalidHeader("Negative decoded size for main.js.")},
        {"size 0", [](auto& h) { h.entries[1].decodedSize = 0; }, std::nullopt},
        {"upper-case digest", [](auto& h) { h.entries[1].sha256 = h.entries[1].sha256->toUpper(); },
         E::invalidHeader("Invalid SHA-256 for main.js.")},
        {"63 digits", [](auto& h) { h.entries[1].sha256->chop(1); }, E::invalidHeader("Invalid SHA-256 for main.js.")},
        {"roles are not examined", [](auto& h) { h.entries[1].role = "whatever"; }, std::nullopt},
    };
    for (const Row& row : rows) {
        QuivyxSourceHeader h = validHeader();
        row.change(h);
        EXPECT_EQ(headerError(h), row.expected) << row.what;
    }
    QuivyxSourceHeader big = validHeader();
    for (int i = 0; i < 511; ++i)
        big.entries.append(
            {QStringLiteral("f%1.js").arg(i), "script", "text/javascript", QuivyxSourceEntryEncoding::utf8});
    big.entryCount = big.entries.size();
    EXPECT_EQ(headerError(big), E::tooManyEntries(513, 512));
}

TEST(SourceChecks, ValidateManifest)
{
    const auto with = [](const char* member) {
        return QByteArray(R"({"identifier":"i","name":"n","author":"a","description":"d","version":"1","actions":[])") +
               member + "}";
    };
    const QByteArray base = R"({"identifier":"i","name":"n","author":"a","description":"d","version":"1")";
    EXPECT_EQ(manifestError(validManifest()), std::nullopt);
    EXPECT_EQ(manifestError(base + R"(,"actions":[]})"), std::nullopt);
    EXPECT_EQ(
        manifestError(
            R"({"identifier":"i","name":"n","author":"a","description":{"en":"  ","fr":"Bonjour"},"version":"1","actions":[]})"),
        std::nullopt);
    EXPECT_EQ(manifestError(R"({"identifier":5,"name":"n","author":"a","description":"d","version":"1","actions":[]})"),
              E::invalidManifest("Missing or empty 'identifier'."));
    EXPECT_EQ(
        manifestError(R"({"identifier":"i","name":"  \n","author":"a","description":"d","version":"1","actions":[]})"),
        E::invalidManifest("Missing or empty 'name'."));
    EXPECT_EQ(manifestError(R"({"identifier":"i","name":"n","description":"d","version":"1","actions":[]})"),
              E::invalidManifest("Missing or empty 'author'."));
    EXPECT_EQ(manifestError(base + R"(,"actions":{}})"), E::invalidManifest("'actions' must be an array."));
    EXPECT_EQ(manifestError(base + "}"), E::invalidManifest("'actions' must be an array."));
    EXPECT_EQ(manifestError("[1,2]"), E::invalidManifest("Root value must be an object."));
    const auto parseError = manifestError("{\"a\":");
    ASSERT_TRUE(parseError);
    EXPECT_EQ(parseError->errorCase(), E::Case::invalidManifest);
    EXPECT_EQ(manifestError("\"text\"")->errorCase(), E::Case::invalidManifest);
    EXPECT_EQ(manifestError(QByteArray(600, '[') + QByteArray(600, ']'))->errorCase(), E::Case::invalidManifest);

    // Referenced files.
    const QuivyxSourceFileMap none{{"manifest.json", ""}};
    EXPECT_EQ(manifestError(base + R"(,"actions":[{"script":"main.js"}]})", none), E::missingReferencedFile("main.js"));
    EXPECT_EQ(manifestError(base + R"(,"actions":[{"script":""}]})", none), std::nullopt);
    EXPECT_EQ(manifestError(base + R"(,"actions":[{"script":"../x.js"}]})", none), E::invalidPath("../x.js"));
    EXPECT_EQ(manifestError(base + R"(,"actions":[{"deep":{"ui":{"main":"ui/index.html"}}}]})", none),
              E::missingReferencedFile("ui/index.html"));
    EXPECT_EQ(manifestError(base + R"(,"actions":[{"shellScriptFile":"run.sh"}]})", none),
              E::missingReferencedFile("run.sh"));
    EXPECT_EQ(manifestError(with(R"(,"icon":"logo.png","iconType":"file")"), none),
              E::missingReferencedFile("logo.png"));
    EXPECT_EQ(manifestError(with(R"(,"icon":"","iconType":"lottie")"), none), E::invalidPath(""));
    EXPECT_EQ(manifestError(with(R"(,"icon":"logo.png")"), none), std::nullopt);
    EXPECT_EQ(manifestError(with(R"(,"icon":"star.fill","iconType":"symbol")"), none), std::nullopt);
    EXPECT_EQ(manifestError(with(R"(,"icon":"logo.png","iconType":"file")"), {{"logo.png", "png"}}), std::nullopt);

    // Secret defaults.
    const auto config = [&](const char* item) {
        return with((QByteArray(R"(,"configuration":[)") + item + "]").constData());
    };
    EXPECT_EQ(manifestError(config(R"({"key":"token","type":"password","defaultValue":""})")), std::nullopt);
    EXPECT_EQ(manifestError(config(R"({"key":"token","type":"password","defaultValue":null})")), std::nullopt);
    EXPECT_EQ(manifestError(config(R"({"key":"token","type":"Password","defaultValue":"x"})")), std::nullopt);
    for (const char* value : {"0", "false", "\"abc\"", "[]", "{}"}) {
        EXPECT_EQ(manifestError(config(
                      (QByteArray(R"({"key":"token","type":"apiKey","defaultValue":)") + value + "}").constData())),
                  E::secretDefaultValue("token"))
            << value;
    }
    EXPECT_EQ(manifestError(config(R"({"type":"secret","defaultValue":"x"})")),
              E::secretDefaultValue("manifest.configuration[0]"));
}
