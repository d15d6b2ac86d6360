#include "PluginAITransportTestSupport.h"
#include "ai/model/PluginAICodexSSECollector.h"
#include "foundation/HttpLineSplitter.h"

#include <gtest/gtest.h>

namespace {
PluginAICodexSSECollector collected(std::initializer_list<const char*> lines)
{
    PluginAICodexSSECollector collector;
    for (const char* line : lines) collector.consumeLine(QByteArrayView(line));
    collector.flushEvent();
    return collector;
}
}  // namespace

TEST(PluginAICodexSSECollector, GroupsLinesIntoEventsAndKeepsDeltasAsSent)
{
    const auto collector = collected({
        "event: response.output_text.delta\r\n", R"(data: {"type":"response.output_text.delta","delta":" Hel"})", "",
        ": a comment", " data: {\"type\":\"ignored\"}", "event: first", R"(data: {"delta":"lo"})",
        "event: response.output_text.delta",  // flushes the pending data of "first"
        R"(data: {"type":"response.output_text.delta",)",
        R"(data: "delta":"!"})",  // two data lines make one payload
        "", "data: [DONE]", "",
        "data: \"{\\\"type\\\":\\\"response.output_text.delta\\\",\\\"delta\\\":\\\"?\\\"}\"",  // an object as a JSON
                                                                                                // text
    });
    EXPECT_EQ(collector.resultText(), QStringLiteral(" Hel!?"));
    EXPECT_EQ(collector.doneSentinelCount(), 1);
    EXPECT_EQ(collector.eventCounts(), (QMap<QString, int>{{"first", 1}, {"response.output_text.delta", 3}}));
    EXPECT_EQ(collector.payloadShapeSamples().front(),
              QStringLiteral("event=response.output_text.delta keys=delta,type shape=object(keys=delta,type)"));
}

TEST(PluginAICodexSSECollector, DoneTextsItemsAndCompletionWithoutDeltas)
{
    const auto collector = collected({
        R"(data: {"type":"response.created","response":{"status":"in_progress","output_text":"early"}})",
        "",
        R"(data: {"type":"response.output_text.done","text":" Answer "})",
        "",
        R"(data: {"type":"response.output_item.done","item":{"id":"m1","type":"message","content":[{"type":"output_text","text":"Answer"},{"type":"output_text","text":"More"}]}})",
        "",
        R"(data: {"type":"response.output_item.done","item":{"id":"m1","type":"message","content":[{"text":"dup"}]}})",
        "",
        R"(data: {"type":"response.output_item.done","item":{"call_id":"c","type":"function_call","name":"f","text":"no"}})",
        "",
        R"(data: {"type":"response.completed","response":{"status":"incomplete","id":"r"}})",
        "",
    });
    EXPECT_EQ(collector.outputTextDoneParts(), (QStringList{"Answer", "More"}));
    EXPECT_EQ(collector.resultText(), QStringLiteral("AnswerMore"));
    ASSERT_EQ(collector.outputItems().size(), 2);
    const Json final = *collector.finalResponse();
    EXPECT_EQ(final["id"], "r");
    EXPECT_EQ(final["output_text"], "AnswerMore");
    EXPECT_EQ(final["output"].size(), 2u);
    EXPECT_EQ(PluginAICodexSSECollector::extractOutputTexts(final["output"]), (QStringList{"Answer", "More"}));

    // After a delta, done texts and completion texts no longer count.
    const auto deltas = collected({R"(data: {"type":"response.output_text.delta","delta":"d"})", "",
                                   R"(data: {"type":"response.output_text.done","text":"whole"})", "",
                                   R"(data: {"type":"response.done","response":{"output_text":"other"}})"});
    EXPECT_EQ(deltas.resultText(), QStringLiteral("d"));
    EXPECT_EQ((*deltas.finalResponse())["output_text"], "other");
    EXPECT_EQ(collected({R"(data: {"status":"completed","output_text":" solo "})"}).resultText(),
              QStringLiteral("solo"));
    EXPECT_FALSE(collected({"data: {\"type\":\"ping\"}"}).resultText());
    EXPECT_EQ(*collected({"data: {\"type\":\"ping\"}"}).finalResponse(), transportJson(R"({"type":"ping"})"));
}

TEST(PluginAICodexSSECollector, CountsAndSamplesMalformedPayloads)
{
    PluginAICodexSSECollector collector;
    for (const char* payload : {"data: 42", "data: []", "data: {oops", "data: \xff\xfe", "data: [1]", "data: null"}) {
        collector.consumeLine(QByteArrayView(payload));
        collector.consumeLine(QByteArrayView(""));
    }
    EXPECT_EQ(collector.malformedPayloadCount(), 6);
    ASSERT_EQ(collector.malformedPayloadSamples().size(), 4);
    EXPECT_EQ(collector.malformedPayloadSamples()[0],
              QStringLiteral("event=<none> reason=json-non-object:number chars=2 utf8Bytes=2 prefix=42"));
    EXPECT_TRUE(collector.malformedPayloadSamples()[1].contains(
        QStringLiteral("reason=json-non-object:array(count=0,first=empty)")));
    EXPECT_TRUE(collector.malformedPayloadSamples()[2].startsWith(QStringLiteral("event=<none> reason=json-error:")));
    EXPECT_TRUE(collector.malformedPayloadSamples()[3].contains(QStringLiteral("reason=non-utf8")));
    EXPECT_FALSE(collector.resultText());

    const QString long_ = QStringLiteral("\t\u00e9") + QString(300, QLatin1Char('a'));
    EXPECT_EQ(PluginAICodexSSECollector::escapedPayloadPrefix(long_),
              QStringLiteral("\\t\\u{e9}") + QString(238, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(PluginAICodexSSECollector::describeJSONShape(transportJson(R"({"a":[[{"x":1}]],"b":"é"})")["a"], 0),
              QStringLiteral("array(count=1,first=array(count=1,first=object))"));
}

TEST(PluginAICodexSSECollector, ErrorEventsAndTheSummary)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"error","error":{"code":"c","message":"m"},"code":"x"})", "c: m"},
        {R"({"type":"error","error":{"message":"m"}})", "m"},
        {R"({"type":"error","error":{},"code":"c","message":"m"})", "c: m"},
        {R"({"type":"error","message":" m "})", "m"},
        {R"({"type":"error"})", "SSE stream emitted an error event."},
    };
    for (const auto& [payload, message] : cases)
        EXPECT_EQ(PluginAICodexSSECollector::sseErrorEventMessage(transportJson(payload)), QString::fromUtf8(message));

    const auto failed = collected({R"(data: {"type":"response.output_text.delta","delta":"ab"})", "", "event: error",
                                   R"(data: {"code":"overloaded"})"});
    EXPECT_EQ(failed.streamErrorMessage(), QStringLiteral("overloaded"));
    EXPECT_EQ(failed.diagnosticSummary(),
              QStringLiteral("eventCounts=error=1,response.output_text.delta=1\nmalformedPayloads=0\ndoneSentinels=0"
                             "\ntextDeltaChars=2\ntextDoneChars=0\noutputItemCount=0\noutputItemTextChars=0"
                             "\ncompletedResponseKeys=<none>\nlastJSONKeys=code\nfinalJSONKeys=output_text,status"
                             "\noutputTextChars=2\npayloadShapes=event=response.output_text.delta keys=delta,type "
                             "shape=object(keys=delta,type) | event=error keys=code shape=object(keys=code)"
                             "\nmalformedPayloadSamples=<none>"));
}

namespace {
// Past the first events, which are sampled whole, delta events are read without a document; both
// ways must gather the same.
struct SseBothWays {
    PluginAICodexSSECollector fast;
    PluginAICodexSSECollector full{PluginAICodexSSECollector::Decoding::documentsOnly};
};

SseBothWays sseCollectedBothWays(QByteArrayView stream, qsizetype chunk)
{
    SseBothWays both;
    for (PluginAICodexSSECollector* collector : {&both.fast, &both.full}) {
        HttpLineSplitter splitter;
        auto line = [collector](QByteArrayView text) { collector->consumeLine(text); };
        for (int i = 0; i < 8; ++i) splitter.feed("data: {\"type\":\"ping\"}\n\n", line);
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            splitter.feed(stream.sliced(at, std::min(chunk, stream.size() - at)), line);
        splitter.finish(line);
        collector->flushEvent();
    }
    return both;
}

void expectSameGathering(const SseBothWays& both)
{
    EXPECT_EQ(both.fast.resultText(), both.full.resultText());
    EXPECT_EQ(both.fast.finalResponse(), both.full.finalResponse());
    EXPECT_EQ(both.fast.eventCounts(), both.full.eventCounts());
    EXPECT_EQ(both.fast.malformedPayloadCount(), both.full.malformedPayloadCount());
    EXPECT_EQ(both.fast.diagnosticSummary(), both.full.diagnosticSummary());
}
}  // namespace

TEST(PluginAICodexSSECollector, DeltaEventsReadWithoutADocumentGatherTheSame)
{
    using namespace std::string_view_literals;
    struct Case {
        const char* payload;
        std::optional<std::string_view> text;
        int malformed;
    };
    const Case cases[] = {
        {R"({"type":"response.output_text.delta","delta":"a\"b\\c\/d\n\t\u00e9\u4E2d\u0000."})",
         "a\"b\\c/d\n\t\u00e9\u4e2d\0."sv, 0},
        {R"({"type":"response.output_text.delta","delta":"\ud83d\ude00 \u00e9"})", "\U0001F600 \u00e9", 0},
        {R"({"type":"response.output_text.delta","delta":"\ud83d x"})", std::nullopt, 1},
        {R"({"type":"response.output_text.delta","delta":"\ude00"})", std::nullopt, 1},
        {"{\"type\":\"response.output_text.delta\",\"delta\":\"a\tb\"}", std::nullopt, 1},
        {R"({ "delta" : "x" , "logprobs" : [ ] , "sequence_number":12,"n":-3,"o":null,"t":true,"f":false,)"
         R"("type":"response.output_text.delta" })",
         "x", 0},
        {R"({"type":"response.output_text.delta","delta":"1","delta":5})", std::nullopt, 0},
        {R"({"type":"response.output_text.delta","delta":"y","type":"response.output_text.done"})", std::nullopt, 0},
        {R"({"type":"response.output_text.delta","d\u0065lta":"z"})", "z", 0},
        {R"({"type":" response.output_text.delta\n","delta":"w"})", "w", 0},
        {R"({"type":"response.output_text.delta","delta":5})", std::nullopt, 0},
        {R"({"type":"response.output_text.delta","delta":"s","status":"completed","output_text":"o"})", "s", 0},
        {R"({"type":"response.output_text.delta","delta":"r","response":{"status":"completed"}})", "r", 0},
        {R"({"type":"response.output_text.delta","delta":"n","x":1.5e3,"y":[1],"z":{}})", "n", 0},
        {R"({"type":"response.output_text.delta","delta":"n","x":01})", std::nullopt, 1},
        {R"({"type":"response.output_text.delta","delta":"n","x":1e999})", std::nullopt, 1},
        {R"({"type":"response.output_text.delta","delta":"n"} x)", std::nullopt, 1},
        {R"({"type":"response.output_text.delta","delta":"n",})", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const QByteArray stream = QByteArray("data: ") + c.payload + "\n\n";
        const SseBothWays both = sseCollectedBothWays(stream, stream.size());
        expectSameGathering(both);
        const std::optional<QString> expected =
            c.text ? std::optional(QString::fromUtf8(c.text->data(), qsizetype(c.text->size()))) : std::nullopt;
        EXPECT_EQ(both.fast.resultText(), expected);
        EXPECT_EQ(both.fast.malformedPayloadCount(), c.malformed);
    }
}

TEST(PluginAICodexSSECollector, DeltaSplitAcrossChunksGathersTheSame)
{
    const QByteArray stream = "event: response.output_text.delta\r\ndata: {\"type\":\"response.output_text.delta\","
                              "\"delta\":\"\u00e9\u4e2d\\ud83d\\ude00\"}\r\n\r\ndata: {\"type\":\"response.output_"
                              "text.delta\",\"delta\":\"\U0001F600!\"}\r\n\r\ndata: {\"type\":\"response.output_"
                              "text.delta\",\"delta\":\"\\ufeff?\\ufeff\"}\r\n\r\n";
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(5)}) {
        const SseBothWays both = sseCollectedBothWays(stream, chunk);
        expectSameGathering(both);
        EXPECT_EQ(both.fast.resultText(), QStringLiteral("\u00e9\u4e2d\U0001F600\U0001F600!?\ufeff"));
        EXPECT_EQ((*both.fast.finalResponse())["output_text"], "\u00e9\u4e2d\U0001F600\U0001F600!?\ufeff");
    }
}

// An answer of millions of characters grows through several buffers: each delta lands once, in
// order, in the text and in the final response.
TEST(PluginAICodexSSECollector, ALongAnswerGathersWholeAcrossBufferGrowth)
{
    PluginAICodexSSECollector collector;
    QString expected;
    for (int i = 0; i < 6000; ++i) {
        const QString delta = QStringLiteral("%1:").arg(i) + QString(1000, QChar(u'a' + i % 26)) +
                              (i % 2 ? QStringLiteral("\u00e9") : QStringLiteral("\u4e2d"));
        expected += delta;
        const QByteArray line =
            QByteArray(R"(data: {"type":"response.output_text.delta","delta":")") + delta.toUtf8() + "\"}";
        collector.consumeLine(QByteArrayView(line));
        collector.consumeLine(QByteArrayView(""));
    }
    collector.flushEvent();
    ASSERT_GT(expected.size() * 2, 8 << 20);
    EXPECT_EQ(collector.resultText(), expected);
    const std::optional<Json> final = collector.finalResponse();
    ASSERT_TRUE(final);
    EXPECT_EQ((*final)["output_text"].get<std::string>(), expected.toStdString());
}

TEST(PluginAICodexSSECollector, AnEventsDataAndTheCountedTypesAreBounded)
{
    // Data lines joined with their line breaks: exactly at the bound the event is read.
    const QByteArray delta = R"({"type":"response.output_text.delta","delta":"ab"})";
    for (const qsizetype bound : {delta.size() + 2, delta.size() + 1}) {
        PluginAICodexSSECollector collector(PluginAICodexSSECollector::Decoding::fastDeltas, bound);
        for (const QByteArray& line : {"data:" + delta, QByteArray("data:"), QByteArray("data:")})
            collector.consumeLine(QByteArrayView(line));
        collector.flushEvent();
        // A later event is read as before.
        collector.consumeLine(QByteArrayView("data: " + delta));
        collector.flushEvent();
        const bool fits = bound == delta.size() + 2;
        EXPECT_EQ(collector.eventTooLarge(), !fits) << bound;
        EXPECT_EQ(collector.resultText(), fits ? QStringLiteral("abab") : QStringLiteral("ab")) << bound;
    }

    // Counters by name up to their bound; the rest, and overlong names, under one.
    PluginAICodexSSECollector collector;
    const int named = PluginAICodexSSECollector::maximumCountedEventTypes;
    auto event = [&collector](const QString& type) {
        collector.consumeLine(QByteArrayView(QStringLiteral(R"(data: {"type":"%1"})").arg(type).toUtf8()));
        collector.consumeLine(QByteArrayView(""));
    };
    for (int i = 0; i < named + 10; ++i) event(QStringLiteral("kind.%1").arg(i));
    event(QStringLiteral("kind.0"));
    event(QString(PluginAICodexSSECollector::maximumCountedEventTypeLength + 1, u'k'));
    const QMap<QString, int>& counts = collector.eventCounts();
    EXPECT_EQ(counts.size(), named + 1);
    EXPECT_EQ(counts.value("kind.0"), 2);
    EXPECT_EQ(counts.value(QStringLiteral("kind.%1").arg(named - 1)), 1);
    EXPECT_FALSE(counts.contains(QStringLiteral("kind.%1").arg(named)));
    EXPECT_EQ(counts.value("<other>"), 11);
}
