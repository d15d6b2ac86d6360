#include "PluginAITransportTestSupport.h"
#include "ai/model/PluginAICodexSSECollector.h"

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
