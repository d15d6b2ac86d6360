// A Responses event stream in arbitrary chunks: the collector never fails, its samples stay
// bounded, and neither how the bytes were chunked nor reading delta events without a document
// changes anything it gathers.
#include "ai/model/PluginAICodexSSECollector.h"
#include "ai/model/PluginAIJSONValues.h"
#include "foundation/HttpLineSplitter.h"

#include <cstdint>

namespace {
PluginAICodexSSECollector fuzzCollect(
    QByteArrayView stream, qsizetype chunk,
    PluginAICodexSSECollector::Decoding decoding = PluginAICodexSSECollector::Decoding::fastDeltas)
{
    PluginAICodexSSECollector collector(decoding);
    HttpLineSplitter splitter(1 << 20);
    auto line = [&collector](QByteArrayView text) { collector.consumeLine(text); };
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        splitter.feed(stream.sliced(at, std::min(chunk, stream.size() - at)), line);
    splitter.finish(line);
    collector.flushEvent();
    return collector;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const PluginAICodexSSECollector chunked = fuzzCollect(stream, chunk);
    const PluginAICodexSSECollector whole = fuzzCollect(stream, qMax<qsizetype>(1, stream.size()));
    const PluginAICodexSSECollector documents =
        fuzzCollect(stream, qMax<qsizetype>(1, stream.size()), PluginAICodexSSECollector::Decoding::documentsOnly);
    if (chunked.payloadShapeSamples().size() > 8 || chunked.malformedPayloadSamples().size() > 4) __builtin_trap();
    if (chunked.resultText() != whole.resultText() || chunked.finalResponse() != whole.finalResponse() ||
        chunked.streamErrorMessage() != whole.streamErrorMessage() ||
        chunked.malformedPayloadCount() != whole.malformedPayloadCount() ||
        chunked.eventCounts() != whole.eventCounts())
        __builtin_trap();
    if (whole.diagnosticSummary() != documents.diagnosticSummary() || whole.resultText() != documents.resultText() ||
        whole.finalResponse() != documents.finalResponse() ||
        whole.streamErrorMessage() != documents.streamErrorMessage())
        __builtin_trap();
    if (auto final = chunked.finalResponse(); final && !isValidJSONValue(*final)) __builtin_trap();
    (void)chunked.diagnosticSummary();
    return 0;
}
