#include "CoreTestSupport.h"

#include "core/ActionError.h"
#include "core/BuiltInActionCatalog.h"
#include "core/BuiltInActionID.h"
#include "core/BuiltInExecutor.h"
#include "core/BuiltInTransforms.h"
#include "core/JsonTextFormatter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace QuivyxCore;

namespace {

ExecutionContext context(QMap<QString, QString> metadata = {}, QString locale = QStringLiteral("en_US"))
{
    return ExecutionContext(ActionEntryPoint::test, std::move(locale), ExecutionContext::defaultTimeoutNanoseconds, {},
                            std::move(metadata));
}

// The transform's text output, or the error text.
QString run(BuiltInTransforms::Transform transform, const ActionInput& input, const ExecutionContext& ctx = context(),
            QMap<QString, QString>* metadata = nullptr)
{
    try {
        auto result = transform(input, ctx);
        if (metadata) *metadata = result.metadata;
        if (result.output.kind() == ActionInputKind::url)
            return QString::fromUtf8(result.output.urlValue().toEncoded());
        return result.output.textValue();
    } catch (const ActionError& e) {
        return QStringLiteral("ERROR ") + e.errorDescription();
    }
}

ActionInput text(const char* t)
{
    return ActionInput::text(QString::fromUtf8(t));
}

}  // namespace

TEST(CoreBuiltInCatalog, DescriptorsAndLanguages)
{
    BuiltInActionCatalog english(QStringLiteral("en_US"));
    const QStringList ids{"builtin.clean-text",  "builtin.naming-style", "builtin.count-text",
                          "builtin.format-json", "builtin.base64",       "builtin.clean-url",
                          "builtin.qr-code",     "builtin.combine-copy", "builtin.inspect-content"};
    QStringList listed;
    for (const auto& d : english.descriptors()) {
        listed.append(d.id);
        EXPECT_EQ(d.capabilities, std::set<ActionCapability>{ActionCapability::offline});
    }
    EXPECT_EQ(listed, ids);
    EXPECT_EQ(english.findExecutor(BuiltInActionID::countText)->descriptor().title, QStringLiteral("Text Count"));
    EXPECT_EQ(english.findExecutor(QStringLiteral("builtin.QR-code")), nullptr);
    for (const char* locale : {"zh_CN", "ZH-Hant"})
        EXPECT_EQ(BuiltInActionCatalog(QString::fromUtf8(locale))
                      .findExecutor(BuiltInActionID::countText)
                      ->descriptor()
                      .title,
                  QStringLiteral("字数统计"));
    EXPECT_EQ(BuiltInActionCatalog(QStringLiteral("fr_FR")).findExecutor(BuiltInActionID::base64)->descriptor().title,
              QStringLiteral("Base64"));
    EXPECT_EQ(BuiltInActionCatalog(QStringLiteral("zh")).findExecutor(BuiltInActionID::base64)->descriptor().title,
              QStringLiteral("Base64"));
}

TEST(CoreBuiltInCatalog, ExecutorReportsProgressAndResult)
{
    BuiltInActionCatalog catalog(QStringLiteral("en"));
    QList<ActionProgress> reports;
    auto executor = std::static_pointer_cast<BuiltInExecutor>(catalog.findExecutor(BuiltInActionID::cleanURL));
    const auto result = executor->executeNow(text("https://a.com/?utm_source=x"), context(),
                                             [&](const ActionProgress& p) { reports.append(p); });
    EXPECT_EQ(reports, (QList<ActionProgress>{ActionProgress::running(0.15), ActionProgress::running(0.9)}));
    EXPECT_EQ(result.summary, QStringLiteral("Clean URL"));
    EXPECT_EQ(result.provenance, (ActionProvenance{BuiltInActionID::cleanURL, ActionExecutorKind::builtIn, true,
                                                   std::nullopt, std::nullopt}));
    EXPECT_TRUE(result.availableDestinations.count(ResultDestination::insert));
    EXPECT_TRUE(result.suggestedNextActions.isEmpty());

    auto inspect = std::static_pointer_cast<BuiltInExecutor>(catalog.findExecutor(BuiltInActionID::inspectContent));
    const auto inspected = inspect->executeNow(
        ActionInput::image({QByteArray("png"), QStringLiteral("public.png"), std::nullopt}), context(), {});
    EXPECT_FALSE(inspected.availableDestinations.count(ResultDestination::insert));
    EXPECT_EQ(inspected.metadata.value(QStringLiteral("filename")), QStringLiteral("image"));

    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(executor->executeNow(text("x"), context(), {}, cancelled.token()), CancellationError);
}

TEST(CoreBuiltInCatalog, CleanText)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a  \t b\r\n\r\n\r\n c ", "a b\n\nc"},         {"\n\n\nx\n\n", "x"}, {"", ""}, {"one\r\rtwo", "one\n\ntwo"},
        {"\u3000wide\u3000 space", "wide\u3000 space"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(BuiltInTransforms::cleanText, text(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CoreBuiltInCatalog, NamingStyle)
{
    const struct {
        const char* in;
        const char* style;
        const char* out;
        const char* used;
    } cases[] = {
        {"userID fooBar", nullptr, "userIdFooBar", "camel"},
        {"userID fooBar", "snake", "user_id_foo_bar", "snake"},
        {"userID fooBar", "Snake", "userIdFooBar", "camel"},
        {"getHTTPResponse", "snake", "get_httpresponse", "snake"},
        {"hello-world again", "kebab", "hello-world-again", "kebab"},
        {"hello_world", "title", "Hello World", "title"},
        {"été déjà", "camel", "étéDéjà", "camel"},
        {"?!.,", nullptr, "ERROR Invalid input: No words were found.", nullptr},
        {"", nullptr, "ERROR Invalid input: No words were found.", nullptr},
    };
    for (const auto& c : cases) {
        QMap<QString, QString> metadata;
        QMap<QString, QString> request;
        if (c.style) request.insert(QStringLiteral("style"), QString::fromUtf8(c.style));
        EXPECT_EQ(run(BuiltInTransforms::namingStyle, text(c.in), context(request), &metadata),
                  QString::fromUtf8(c.out))
            << c.in;
        if (c.used) EXPECT_EQ(metadata.value(QStringLiteral("style")), QString::fromUtf8(c.used));
    }
}

TEST(CoreBuiltInCatalog, CountText)
{
    QMap<QString, QString> metadata;
    EXPECT_EQ(run(BuiltInTransforms::countText, text("Hi, you!\n"), context(), &metadata),
              QStringLiteral("Characters: 9\nWords: 2\nLines: 2\nUTF-8 bytes: 9"));
    EXPECT_EQ(metadata.value(QStringLiteral("words")), QStringLiteral("2"));
    EXPECT_EQ(run(BuiltInTransforms::countText, text("")),
              QStringLiteral("Characters: 0\nWords: 0\nLines: 0\nUTF-8 bytes: 0"));
    EXPECT_EQ(run(BuiltInTransforms::countText, text("a\r\nb"), context({}, QStringLiteral("zh-Hans"))),
              QStringLiteral("字符：3\n词语：2\n行数：3\nUTF-8 字节：4"));
    EXPECT_EQ(run(BuiltInTransforms::countText, text("e\u0301 👍🏽")),
              QStringLiteral("Characters: 3\nWords: 2\nLines: 1\nUTF-8 bytes: 12"));
}

TEST(CoreBuiltInCatalog, FormatJSON)
{
    const QMap<QString, QString> compact{{QStringLiteral("compact"), QStringLiteral("true")}};
    const struct {
        const char* in;
        QMap<QString, QString> request;
        const char* out;
        const char* mode;
    } cases[] = {
        {R"({"b":1,"a":[true,null]})", compact, R"({"a":[true,null],"b":1})", "compact"},
        {R"({"b":1,"a":[]})",
         {{QStringLiteral("compact"), QStringLiteral("TRUE")}},
         "{\n  \"a\" : [],\n  \"b\" : 1\n}",
         "pretty"},
        {"42", {}, "42", "pretty"},
        {"[12345678901234567890, 1.50, -0, 1E400]", compact, "[12345678901234567890,1.50,-0,1E400]", "compact"},
        {R"({"a":1,"a":2})", compact, R"({"a":2})", "compact"},
        {R"(["\u00e9\n\"", "/"])", compact, "[\"é\\n\\\"\",\"/\"]", "compact"},
        {"{\"a\":1", {}, "ERROR Invalid input: Invalid JSON near character 6.", nullptr},
        {"", {}, "ERROR Invalid input: Invalid JSON near character 0.", nullptr},
        {"[01]", {}, "ERROR Invalid input: Invalid JSON near character 2.", nullptr},
        {R"(["\ud800"])", {}, "ERROR The action failed: The JSON output was not UTF-8.", nullptr},
    };
    for (const auto& c : cases) {
        QMap<QString, QString> metadata;
        EXPECT_EQ(run(BuiltInTransforms::formatJSON, text(c.in), context(c.request), &metadata),
                  QString::fromUtf8(c.out))
            << c.in;
        if (c.mode) EXPECT_EQ(metadata.value(QStringLiteral("mode")), QString::fromUtf8(c.mode));
    }
    const QString deep = QString(600, QLatin1Char('[')) + QString(600, QLatin1Char(']'));
    EXPECT_TRUE(run(BuiltInTransforms::formatJSON, ActionInput::text(deep))
                    .startsWith(QStringLiteral("ERROR Invalid input: Invalid JSON near character")));
    const QString shallow = QString(500, QLatin1Char('[')) + QString(500, QLatin1Char(']'));
    EXPECT_EQ(run(BuiltInTransforms::formatJSON, ActionInput::text(shallow), context(compact)), shallow);
}

// The deepest objects allowed, each with a key that sorts before the nested one, pretty: every
// level is in key order and written once, in place (copying each level's text into the one around
// it took seconds here).
TEST(CoreBuiltInCatalog, FormatJSONDeepObjects)
{
    const int depth = JsonTextFormatter::maximumDepth;
    QString in, expected;
    for (int level = 1; level <= depth; ++level) {
        const QString indent(2 * level, QLatin1Char(' '));
        in += QStringLiteral("{\"b\":");
        expected += QStringLiteral("{\n") + indent + QStringLiteral("\"a\" : ") + QString::number(level) +
                    QStringLiteral(",\n") + indent + QStringLiteral("\"b\" : ");
    }
    in += QLatin1Char('1');
    expected += QLatin1Char('1');
    for (int level = depth; level >= 1; --level) {
        in += QStringLiteral(",\"a\":") + QString::number(level) + QLatin1Char('}');
        expected += QLatin1Char('\n') + QString(2 * (level - 1), QLatin1Char(' ')) + QLatin1Char('}');
    }
    EXPECT_EQ(run(BuiltInTransforms::formatJSON, ActionInput::text(in)), expected);
}

TEST(CoreBuiltInCatalog, Base64)
{
    const struct {
        const char* in;
        const char* out;
        const char* mode;
    } cases[] = {
        {"  aGVsbG8=\n", "hello", "decode"},
        {"hello", "aGVsbG8=", "encode"},
        {"test", "dGVzdA==", "encode"},
        {"  aGVsbG8=", "hello", "decode"},
        {"AAEC", "QUFFQw==", "encode"},
        {"aGVs\nbG8=", "YUdWcwpiRzg9", "encode"},
        {"", "", "encode"},
        {"4pyT", "✓", "decode"},
    };
    for (const auto& c : cases) {
        QMap<QString, QString> metadata;
        EXPECT_EQ(run(BuiltInTransforms::base64, text(c.in), context(), &metadata), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(metadata.value(QStringLiteral("mode")), QString::fromUtf8(c.mode)) << c.in;
    }
    // Leading spaces are kept when encoding.
    EXPECT_EQ(run(BuiltInTransforms::base64, text("  hi")), QStringLiteral("ICBoaQ=="));
}

TEST(CoreBuiltInCatalog, CleanURL)
{
    const struct {
        const char* in;
        const char* out;
        const char* removed;
    } cases[] = {
        {"https://a.com/p?utm_source=x&id=3&FBCLID=y#frag", "https://a.com/p?id=3#frag", "true"},
        {"https://a.com/p?utm_campaign=z", "https://a.com/p", "true"},
        {"https://a.com/p?id=3", "https://a.com/p?id=3", "false"},
        {"https://a.com/p?", "https://a.com/p?", "false"},
        {"  https://a.com/?ref=1&b=%20x  ", "https://a.com/?b=%20x", "true"},
        {"example.com/page", "ERROR Invalid input: A complete URL including its scheme is required.", nullptr},
        {"Todo: buy milk", "ERROR Invalid input: A complete URL including its scheme is required.", nullptr},
        {"", "ERROR Invalid input: A complete URL including its scheme is required.", nullptr},
    };
    for (const auto& c : cases) {
        QMap<QString, QString> metadata;
        EXPECT_EQ(run(BuiltInTransforms::cleanURL, text(c.in), context(), &metadata), QString::fromUtf8(c.out)) << c.in;
        if (c.removed)
            EXPECT_EQ(metadata.value(QStringLiteral("removedTracking")), QString::fromUtf8(c.removed)) << c.in;
    }
    EXPECT_EQ(run(BuiltInTransforms::cleanURL, ActionInput::url(QUrl(QStringLiteral("https://b.org/?gclid=1&q=2")))),
              QStringLiteral("https://b.org/?q=2"));
    EXPECT_EQ(run(BuiltInTransforms::cleanURL, ActionInput::files({})),
              QStringLiteral("ERROR Unsupported input files. Expected: text, url."));
}

TEST(CoreBuiltInCatalog, QrCodeCombineAndInspect)
{
    QMap<QString, QString> metadata;
    EXPECT_EQ(
        run(BuiltInTransforms::qrCode, ActionInput::text(QString(2953, QLatin1Char('a'))), context(), &metadata).size(),
        2953);
    EXPECT_EQ(metadata.value(QStringLiteral("payloadBytes")), QStringLiteral("2953"));
    EXPECT_EQ(run(BuiltInTransforms::qrCode, ActionInput::text(QString(2954, QLatin1Char('a')))),
              QStringLiteral("ERROR Invalid input: QR content is too large."));
    EXPECT_EQ(run(BuiltInTransforms::qrCode, text("")), QStringLiteral("ERROR Invalid input: QR content is empty."));
    EXPECT_EQ(run(BuiltInTransforms::qrCode, text(" ")), QStringLiteral(" "));
    EXPECT_EQ(run(BuiltInTransforms::qrCode, ActionInput::image({})),
              QStringLiteral("ERROR Unsupported input image. Expected: text, url."));

    const auto mixed = ActionInput::mixed(
        {text("  a "), ActionInput::url(QUrl(QStringLiteral("https://x.y/z"))), text("   "), ActionInput::image({})});
    EXPECT_EQ(run(BuiltInTransforms::combineCopy, mixed, context(), &metadata), QStringLiteral("a\nhttps://x.y/z"));
    EXPECT_EQ(metadata.value(QStringLiteral("itemCount")), QStringLiteral("2"));
    const auto files = ActionInput::files(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/dir/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
    EXPECT_EQ(run(BuiltInTransforms::combineCopy, files), QStringLiteral("a.txt\nb.png"));
    EXPECT_EQ(run(BuiltInTransforms::combineCopy, text(" \n ")),
              QStringLiteral("ERROR Invalid input: There is no content to combine."));
    EXPECT_EQ(BuiltInTransforms::textContent(files), QStringLiteral("file:///tmp/dir/a.txt\nfile:///tmp/b.png"));
    EXPECT_EQ(BuiltInTransforms::textContent(ActionInput::mixed({files})), QStringLiteral("a.txt\nb.png"));

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("f.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();
    const auto inspected = BuiltInTransforms::inspectContent(
        ActionInput::files(
            {QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))}),
        context());
    EXPECT_EQ(inspected.metadata.value(QStringLiteral("count")), QStringLiteral("2"));
    EXPECT_EQ(inspected.metadata.value(QStringLiteral("bytes")), QStringLiteral("1234"));
    EXPECT_EQ(run(BuiltInTransforms::inspectContent, text("x")),
              QStringLiteral("ERROR Unsupported input text. Expected: files, image."));
}

TEST(CoreBuiltInCatalog, TenMegabyteInputs)
{
    const QString big = QString(QStringLiteral("word, Ab  \t\r\n")).repeated(800'000);  // about 10 MB
    const BuiltInTransforms::Transform all[] = {
        BuiltInTransforms::cleanText,  BuiltInTransforms::namingStyle, BuiltInTransforms::countText,
        BuiltInTransforms::formatJSON, BuiltInTransforms::base64,      BuiltInTransforms::cleanURL,
        BuiltInTransforms::qrCode,     BuiltInTransforms::combineCopy,
    };
    for (auto transform : all) EXPECT_FALSE(run(transform, ActionInput::text(big)).isNull());
    const QString array =
        QStringLiteral("[") + QString(QStringLiteral("1,")).repeated(5'000'000) + QStringLiteral("1]");
    EXPECT_EQ(run(BuiltInTransforms::formatJSON, ActionInput::text(array),
                  context({{QStringLiteral("compact"), QStringLiteral("true")}})),
              array);
}
