#include "ai/model/PluginAICodexSSECollector.h"

#include "ai/model/PluginAIJSONValues.h"
#include "foundation/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QUtf8StringView>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace {
constexpr int sseShapeSampleLimit = 8;
constexpr int sseMalformedSampleLimit = 4;
constexpr int ssePrefixScalars = 240;
constexpr int sseShapeKeyLimit = 12;

bool sseIsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool sseIsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView sseStripLineBreaks(QByteArrayView line)
{
    while (!line.isEmpty() && sseIsLineBreak(line.front())) line = line.sliced(1);
    while (!line.isEmpty() && sseIsLineBreak(line.back())) line.chop(1);
    return line;
}

// White space and line breaks at both ends; other Unicode spaces are left to the slow path.
QByteArray sseTrimmed(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    while (!view.isEmpty() && sseIsAsciiSpace(view.front())) view = view.sliced(1);
    while (!view.isEmpty() && sseIsAsciiSpace(view.back())) view.chop(1);
    if (!view.isEmpty() && (uchar(view.front()) >= 0x80 || uchar(view.back()) >= 0x80) &&
        QUtf8StringView(view).isValidUtf8())
        return QString::fromUtf8(view).trimmed().toUtf8();
    if (view.size() == bytes.size()) return bytes;
    return view.toByteArray();
}

bool sseBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (sseIsAsciiSpace(c)) continue;
        // Only a line of Unicode spaces is blank beyond ASCII.
        return uchar(c) >= 0x80 && sseTrimmed(line.toByteArray()).isEmpty();
    }
    return true;
}

int sseCharacters(const QString& text)
{
    return Text::graphemeCount(text);
}

// A reader for the common delta event: one flat object whose values are texts, integers, true,
// false, null or an empty array. It refuses (and the full decode takes over) anything else and
// anything the full decode would read differently or reject: escaped keys, a repeated key of
// interest, numbers that are not short integers, lone surrogates, raw control characters.
struct SseFastEvent {
    QByteArrayView type;
    QByteArrayView delta;  // raw, between its quotes
    bool deltaIsText = false;
    bool deltaEscaped = false;
    bool hasKey[2] = {};  // type, delta
};

class SseFastReader {
public:
    explicit SseFastReader(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool read(SseFastEvent& event)
    {
        skipSpace();
        if (!take('{')) return false;
        skipSpace();
        if (take('}')) return atEnd();
        for (;;) {
            QByteArrayView key;
            bool escaped = false;
            if (!take('"') || !readString(key, escaped) || escaped) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            if (!readValue(key, event)) return false;
            skipSpace();
            if (take(',')) {
                skipSpace();
                continue;
            }
            return take('}') && atEnd();
        }
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p)) ++m_p;
    }
    bool take(char c)
    {
        if (m_p == m_end || *m_p != c) return false;
        ++m_p;
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }
    static int hex(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The four hex digits of a UTF-16 escape, or -1.
    int unit()
    {
        if (m_end - m_p < 4) return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex(m_p[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        m_p += 4;
        return value;
    }
    // After the opening quote; the text is already valid UTF-8.
    bool readString(QByteArrayView& raw, bool& escaped)
    {
        const char* start = m_p;
        while (m_p != m_end) {
            const char c = *m_p;
            if (c == '"') {
                raw = QByteArrayView(start, m_p - start);
                ++m_p;
                return true;
            }
            if (uchar(c) < 0x20) return false;
            ++m_p;
            if (c != '\\') continue;
            escaped = true;
            if (m_p == m_end) return false;
            const char e = *m_p++;
            if (e == 'u') {
                const int u = unit();
                if (u < 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (!take('\\') || !take('u')) return false;
                    const int low = unit();
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                }
            } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                return false;
            }
        }
        return false;
    }
    bool readValue(QByteArrayView key, SseFastEvent& event)
    {
        // A status or a response may mark a completion.
        if (key == "response" || key == "status") return false;
        const int slot = key == "type" ? 0 : key == "delta" ? 1 : -1;
        if (slot >= 0) {
            if (event.hasKey[slot]) return false;
            event.hasKey[slot] = true;
        }
        if (m_p == m_end) return false;
        const char c = *m_p;
        if (c == '"') {
            ++m_p;
            QByteArrayView text;
            bool escaped = false;
            if (!readString(text, escaped)) return false;
            if (slot == 0) {
                if (escaped) return false;
                event.type = text;
            } else if (slot == 1) {
                event.delta = text;
                event.deltaIsText = true;
                event.deltaEscaped = escaped;
            }
            return true;
        }
        if (slot == 0) return false;
        if (c == '-' || (c >= '0' && c <= '9')) return readInteger();
        if (c == '[') {
            ++m_p;
            skipSpace();
            return take(']');
        }
        for (const QByteArrayView word : {QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null")}) {
            if (QByteArrayView(m_p, m_end - m_p).startsWith(word)) {
                m_p += word.size();
                return true;
            }
        }
        return false;
    }
    // Short integers only: longer numbers, fractions and exponents go to the full decode.
    bool readInteger()
    {
        take('-');
        const char* digits = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        const qsizetype count = m_p - digits;
        if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
        return m_p == m_end || isSpace(*m_p) || *m_p == ',' || *m_p == '}';
    }

    const char* m_p;
    const char* m_end;
};

void sseAppendUtf8(std::string& out, uint code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

int sseHexUnit(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Decodes a text the reader accepted, so its escapes are known to be well formed.
void sseUnescape(QByteArrayView raw, std::string& out)
{
    out.clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            uint code = uint(sseHexUnit(raw.data() + i + 1));
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                const uint low = uint(sseHexUnit(raw.data() + i + 3));
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            sseAppendUtf8(out, code);
            break;
        }
        default: out += e; break;
        }
    }
}

// Written once at its exact size: a long answer is written out only once.
// A large new buffer is mapped afresh on every stream: its pages are faulted in 2 MB at a time
// rather than 4 KB (each fault is costly on a virtual machine). Only whole huge pages inside the
// buffer are advised; it is a hint and may be refused.
void sseAdviseLargeBuffer(const void* data, size_t bytes)
{
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    if (bytes < 4 * hugePage) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

std::string sseUtf8(const QString& text)
{
    size_t bytes = 0;
    for (const QChar c : text) bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    std::string utf8;
    utf8.reserve(bytes);
    sseAdviseLargeBuffer(utf8.data(), bytes);
    utf8.resize(bytes);
    QStringEncoder encoder(QStringEncoder::Utf8);
    const char* end = encoder.appendToBuffer(utf8.data(), text);
    utf8.resize(size_t(end - utf8.data()));
    return utf8;
}

bool sseIsFastDeltaType(QByteArrayView type)
{
    if (type.isEmpty()) return false;
    for (const char c : type)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7F) return false;
    if (!type.contains("text.delta")) return false;
    for (const char* other : {"text.done", "output_item.done", "content_part.done", "response.completed",
                              "response.done", "response.incomplete", "response.failed", "response.cancelled"})
        if (type.contains(other)) return false;
    return true;
}
}  // namespace

void PluginAICodexSSECollector::consumeLine(QByteArrayView rawLine)
{
    const QByteArrayView line = sseStripLineBreaks(rawLine);
    if (sseBlank(line)) {
        flushEvent();
        return;
    }
    if (line.startsWith("event:")) {
        const QString name = QString::fromUtf8(line.sliced(6)).trimmed();
        if (m_hasData || m_skippingEvent) flushEvent();
        m_eventName = name;
        return;
    }
    if (!line.startsWith("data:") || m_skippingEvent) return;
    const QByteArrayView data = line.sliced(5);
    if (m_maximumEventBytes >= 0 && (m_hasData ? m_data.size() + 1 : 0) + data.size() > m_maximumEventBytes) {
        // Bounded as a line is: the event is dropped, not buffered without end.
        m_eventTooLarge = true;
        m_skippingEvent = true;
        m_hasData = false;
        m_data = QByteArray();
        return;
    }
    if (m_hasData) m_data.append('\n');
    m_data.append(data);
    m_hasData = true;
}

void PluginAICodexSSECollector::flushEvent()
{
    m_skippingEvent = false;
    if (!m_hasData) {
        m_eventName.reset();
        return;
    }
    const std::optional<QString> name = std::exchange(m_eventName, std::nullopt);
    m_hasData = false;
    const QByteArray payload = sseTrimmed(m_data);
    m_data.clear();
    if (payload.isEmpty()) return;
    if (payload == "[DONE]") {
        ++m_doneSentinelCount;
        return;
    }
    if (!QUtf8StringView(payload).isValidUtf8()) {
        recordMalformedPayload(payload, name, QStringLiteral("non-utf8"));
        return;
    }
    // The first events are sampled whole, so only later ones are read without a document.
    if (m_decoding == Decoding::fastDeltas && m_payloadShapeSamples.size() >= sseShapeSampleLimit &&
        handleFastDelta(payload))
        return;
    auto decoded = parseProviderJSON(payload, true);
    if (!decoded) {
        QString reason = QStringLiteral("nesting deeper than %1 levels").arg(pluginAIMaximumJSONDepth);
        try {
            [[maybe_unused]] const Json checked = Json::parse(payload.begin(), payload.end());
        } catch (const std::exception& error) {
            reason = QString::fromUtf8(error.what());
        }
        recordMalformedPayload(payload, name, QStringLiteral("json-error:") + reason);
        return;
    }
    if (decoded->is_object()) {
        handleEvent(std::move(*decoded), name);
        return;
    }
    if (decoded->is_array() && !decoded->empty()) {
        bool allObjects = true;
        for (const auto& element : *decoded) allObjects = allObjects && element.is_object();
        if (allObjects) {
            for (const auto& element : *decoded) handleEvent(element, name);
            return;
        }
    }
    if (decoded->is_string()) {
        const std::string& inner = decoded->get_ref<const std::string&>();
        if (auto object = parseProviderJSON(QByteArrayView(inner.data(), qsizetype(inner.size())), true);
            object && object->is_object()) {
            handleEvent(std::move(*object), name);
            return;
        }
    }
    recordMalformedPayload(payload, name, QStringLiteral("json-non-object:") + describeJSONShape(*decoded, 0));
}

void PluginAICodexSSECollector::recordMalformedPayload(QByteArrayView payload, const std::optional<QString>& eventName,
                                                       const QString& reason)
{
    ++m_malformedPayloadCount;
    if (m_malformedPayloadSamples.size() >= sseMalformedSampleLimit) return;
    const QString text = QString::fromUtf8(payload);
    m_malformedPayloadSamples.append(
        QStringLiteral("event=") + eventName.value_or(QStringLiteral("<none>")) + QStringLiteral(" reason=") + reason +
        QStringLiteral(" chars=") + QString::number(sseCharacters(text)) + QStringLiteral(" utf8Bytes=") +
        QString::number(payload.size()) + QStringLiteral(" prefix=") + escapedPayloadPrefix(text));
}

bool PluginAICodexSSECollector::handleFastDelta(const QByteArray& payload)
{
    SseFastEvent event;
    if (!SseFastReader(payload).read(event) || !sseIsFastDeltaType(event.type)) return false;
    if (event.type != QByteArrayView(m_fastTypeBytes)) {
        m_fastTypeBytes = event.type.toByteArray();
        m_fastType = QString::fromLatin1(m_fastTypeBytes);
    }
    countEvent(m_fastType);
    if (event.deltaIsText && !event.delta.isEmpty()) {
        if (event.deltaEscaped) {
            sseUnescape(event.delta, m_fastDelta);
            appendOutputText(QByteArrayView(m_fastDelta.data(), qsizetype(m_fastDelta.size())));
        } else {
            appendOutputText(event.delta);
        }
    }
    m_lastFastPayload = payload;
    m_lastJSON.reset();
    return true;
}

void PluginAICodexSSECollector::handleEvent(Json payload, const std::optional<QString>& sseEventName)
{
    handleEventPayload(payload, sseEventName);
    m_lastJSON = std::move(payload);
    m_lastFastPayload.clear();
}

std::optional<Json> PluginAICodexSSECollector::lastJSON() const
{
    if (!m_lastFastPayload.isEmpty()) return parseProviderJSON(m_lastFastPayload, true);
    return m_lastJSON;
}

void PluginAICodexSSECollector::handleEventPayload(const Json& payload, const std::optional<QString>& sseEventName)
{
    QString type;
    if (auto t = trimmedNonEmptyString(payload, "type"))
        type = *t;
    else if (auto e = trimmedNonEmptyString(payload, "event"))
        type = *e;
    else if (sseEventName)
        type = *sseEventName;
    else
        type = QStringLiteral("<none>");
    recordEvent(type, payload);
    if (type == QLatin1String("error")) m_streamErrorMessage = sseErrorEventMessage(payload);

    const bool textDelta =
        type.contains(QLatin1String("output_text.delta")) || type.contains(QLatin1String("text.delta"));
    if (textDelta) {
        if (const Json* delta = jsonMember(payload, "delta");
            delta && delta->is_string() && !delta->get_ref<const std::string&>().empty()) {
            const std::string& text = delta->get_ref<const std::string&>();
            appendOutputText(QByteArrayView(text.data(), qsizetype(text.size())));
        }
    }
    if (type.contains(QLatin1String("output_text.done")) || type.contains(QLatin1String("text.done"))) {
        if (auto text = trimmedNonEmptyString(payload, "text"); text && m_outputTextPartEnds.isEmpty())
            appendDoneTexts({*text});
    }
    if (type.contains(QLatin1String("output_item.done"))) {
        const Json* item = jsonMember(payload, "item");
        if (!item || !item->is_object()) item = jsonMember(payload, "output_item");
        if (item && item->is_object()) recordOutputItem(*item);
    }
    if (type.contains(QLatin1String("content_part.done"))) {
        const Json* part = jsonMember(payload, "part");
        if (!part) part = jsonMember(payload, "content_part");
        if (part) appendDoneTexts(extractOutputTexts(*part));
    }
    const Json* response = jsonMember(payload, "response");
    const Json& completion = response && response->is_object() ? *response : payload;
    if (!isTerminalResponseEvent(type) && trimmedNonEmptyString(completion, "status") != QLatin1String("completed"))
        return;
    m_completedResponse = completion;
    if (auto text = trimmedNonEmptyString(completion, "output_text"); text && m_outputTextPartEnds.isEmpty())
        appendOutputText(*text);
}

void PluginAICodexSSECollector::appendOutputText(QByteArrayView utf8)
{
    // Decoded straight into the answer, as a text of its own would be (an initial BOM is dropped).
    const qsizetype start = m_outputText.size();
    reserveOutputText(utf8.size());
    m_outputText.resize(start + utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(m_outputText.data() + start, utf8);
    m_outputText.truncate(end - m_outputText.constData());
    m_outputTextPartEnds.append(m_outputText.size());
}

void PluginAICodexSSECollector::appendOutputText(const QString& text)
{
    reserveOutputText(text.size());
    m_outputText.append(text);
    m_outputTextPartEnds.append(m_outputText.size());
}

void PluginAICodexSSECollector::reserveOutputText(qsizetype more)
{
    // Qt 6.4 grows a text appended at its end only by what is needed.
    if (m_outputText.capacity() - m_outputText.size() >= more) return;
    const qsizetype capacity = std::max(2 * m_outputText.capacity(), m_outputText.size() + more);
    if (capacity * qsizetype(sizeof(QChar)) < (qsizetype(8) << 20)) {
        m_outputText.reserve(capacity);
        return;
    }
    // A long answer moves into a new buffer of its own, advised before anything is written to it
    // (growing in place would split the advised mapping, and the copy would fault page by page).
    QString grown;
    grown.reserve(capacity);
    sseAdviseLargeBuffer(grown.constData(), size_t(capacity) * sizeof(QChar));
    grown.append(m_outputText);
    m_outputText = std::move(grown);
}

void PluginAICodexSSECollector::countEvent(const QString& type)
{
    auto it = m_eventCounts.find(type);
    if (it != m_eventCounts.end()) {
        ++*it;
        return;
    }
    // A counter per distinct type would grow with a stream that names a new type each event.
    if (m_eventCounts.size() < maximumCountedEventTypes && type.size() <= maximumCountedEventTypeLength &&
        type != QLatin1String("<other>"))
        m_eventCounts.insert(type, 1);
    else
        ++m_eventCounts[QStringLiteral("<other>")];
}

void PluginAICodexSSECollector::recordEvent(const QString& type, const Json& payload)
{
    countEvent(type);
    if (m_payloadShapeSamples.size() >= sseShapeSampleLimit) return;
    m_payloadShapeSamples.append(QStringLiteral("event=") + type + QStringLiteral(" keys=") +
                                 sortedKeysDescription(&payload) + QStringLiteral(" shape=") +
                                 describeJSONShape(payload, 0));
}

void PluginAICodexSSECollector::appendDoneTexts(const QStringList& texts)
{
    if (!m_outputTextPartEnds.isEmpty()) return;
    for (const QString& text : texts) {
        if (text.isEmpty() || m_outputTextDoneSignatures.contains(text)) continue;
        m_outputTextDoneSignatures.insert(text);
        m_outputTextDoneParts.append(text);
    }
}

void PluginAICodexSSECollector::recordOutputItem(const Json& item)
{
    auto id = trimmedNonEmptyString(item, "id");
    if (!id) id = trimmedNonEmptyString(item, "call_id");
    if (id) {
        if (m_outputItemIDs.contains(*id)) return;
        m_outputItemIDs.insert(*id);
    }
    m_outputItems.append(item);
    appendDoneTexts(extractOutputTexts(item));
}

QStringList PluginAICodexSSECollector::extractOutputTexts(const Json& value)
{
    QStringList texts;
    if (value.is_array()) {
        for (const auto& element : value) texts += extractOutputTexts(element);
        return texts;
    }
    if (!value.is_object()) return texts;
    const QString type = trimmedNonEmptyString(value, "type").value_or(QString()).toLower();
    if (type == QLatin1String("function_call") || type == QLatin1String("custom_tool_call")) return texts;
    if (auto text = trimmedNonEmptyString(value, "text")) texts.append(*text);
    if (auto text = trimmedNonEmptyString(value, "output_text")) texts.append(*text);
    for (const char* key : {"content", "items", "summary", "part", "item"})
        if (const Json* nested = jsonMember(value, key)) texts += extractOutputTexts(*nested);
    return texts;
}

std::optional<QString> PluginAICodexSSECollector::outputItemsText() const
{
    QStringList texts;
    for (const Json& item : m_outputItems) texts += extractOutputTexts(item);
    const QString joined = texts.join(QString()).trimmed();
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<QString> PluginAICodexSSECollector::resultText() const
{
    if (!m_outputText.isEmpty()) return m_outputText;
    if (!m_outputTextDoneParts.isEmpty()) {
        QString joined = m_outputTextDoneParts.join(QString());
        if (!joined.isEmpty()) return joined;
    }
    if (auto text = outputItemsText()) return text;
    if (m_completedResponse) return trimmedNonEmptyString(*m_completedResponse, "output_text");
    return std::nullopt;
}

std::optional<Json> PluginAICodexSSECollector::finalResponse() const
{
    std::optional<std::string> text;
    if (const std::optional<QString> utf16 = resultText()) text = sseUtf8(*utf16);
    auto itemsArray = [this] {
        Json items = Json::array();
        for (const Json& item : m_outputItems) items.push_back(item);
        return items;
    };
    if (m_completedResponse) {
        Json copy = *m_completedResponse;
        if (!m_outputItems.isEmpty()) copy["output"] = itemsArray();
        if (text && !trimmedNonEmptyString(copy, "output_text")) copy["output_text"] = std::move(*text);
        return copy;
    }
    if (!m_outputItems.isEmpty()) {
        Json result{{"status", "completed"}, {"output", itemsArray()}};
        if (text) result["output_text"] = std::move(*text);
        return result;
    }
    if (text) return Json{{"status", "completed"}, {"output_text", std::move(*text)}};
    return lastJSON();
}

QString PluginAICodexSSECollector::describeJSONShape(const Json& value, int depth)
{
    if (depth > 1) return describeJSONScalar(value);
    if (value.is_object()) {
        QStringList keys;
        for (auto it = value.begin(); it != value.end() && keys.size() < sseShapeKeyLimit; ++it)
            keys.append(QString::fromStdString(it.key()));
        return QStringLiteral("object(keys=") + keys.join(QLatin1Char(',')) +
               (value.size() > size_t(sseShapeKeyLimit) ? QStringLiteral(",...") : QString()) + QLatin1Char(')');
    }
    if (value.is_array())
        return QStringLiteral("array(count=") + QString::number(value.size()) + QStringLiteral(",first=") +
               (value.empty() ? QStringLiteral("empty") : describeJSONShape(value.front(), depth + 1)) +
               QLatin1Char(')');
    return describeJSONScalar(value);
}

QString PluginAICodexSSECollector::describeJSONScalar(const Json& value)
{
    if (value.is_string()) return QStringLiteral("string(len=%1)").arg(sseCharacters(jsonText(value)));
    if (value.is_boolean()) return QStringLiteral("bool");
    if (value.is_number()) return QStringLiteral("number");
    if (value.is_null()) return QStringLiteral("null");
    return QString::fromLatin1(value.type_name());
}

QString PluginAICodexSSECollector::sortedKeysDescription(const Json* dictionary)
{
    if (!dictionary || !dictionary->is_object() || dictionary->empty()) return QStringLiteral("<none>");
    QStringList keys;
    for (auto it = dictionary->begin(); it != dictionary->end(); ++it) keys.append(QString::fromStdString(it.key()));
    return keys.join(QLatin1Char(','));
}

QString PluginAICodexSSECollector::escapedPayloadPrefix(const QString& text)
{
    QString result;
    int scalars = 0;
    bool more = false;
    for (const char32_t scalar : QStringView(text).toUcs4()) {
        if (scalars == ssePrefixScalars) {
            more = true;
            break;
        }
        ++scalars;
        if (scalar == '\t')
            result += QLatin1String("\\t");
        else if (scalar == '\n')
            result += QLatin1String("\\n");
        else if (scalar == '\r')
            result += QLatin1String("\\r");
        else if (scalar >= 0x20 && scalar <= 0x7E)
            result += QChar(char16_t(scalar));
        else
            result += QStringLiteral("\\u{") + QString::number(uint(scalar), 16) + QLatin1Char('}');
    }
    if (more) result += QLatin1String("...");
    return result;
}

bool PluginAICodexSSECollector::isTerminalResponseEvent(const QString& type)
{
    for (const char* marker :
         {"response.completed", "response.done", "response.incomplete", "response.failed", "response.cancelled"})
        if (type.contains(QLatin1String(marker))) return true;
    return false;
}

QString PluginAICodexSSECollector::sseErrorEventMessage(const Json& payload)
{
    if (const Json* error = jsonMember(payload, "error"); error && error->is_object()) {
        const auto em = trimmedNonEmptyString(*error, "message");
        const auto ec = trimmedNonEmptyString(*error, "code");
        if (ec) return em ? *ec + QStringLiteral(": ") + *em : *ec;
        if (em) return *em;
    }
    const auto m = trimmedNonEmptyString(payload, "message");
    const auto c = trimmedNonEmptyString(payload, "code");
    if (c) return m ? *c + QStringLiteral(": ") + *m : *c;
    if (m) return *m;
    return QStringLiteral("SSE stream emitted an error event.");
}

QString PluginAICodexSSECollector::diagnosticSummary() const
{
    QStringList counts;
    for (auto it = m_eventCounts.constBegin(); it != m_eventCounts.constEnd(); ++it)
        counts.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    auto charsOf = [](const QStringList& parts) {
        qint64 sum = 0;
        for (const QString& part : parts) sum += sseCharacters(part);
        return sum;
    };
    qint64 deltaChars = 0;
    qsizetype partStart = 0;
    for (const qsizetype end : m_outputTextPartEnds) {
        deltaChars += sseCharacters(m_outputText.sliced(partStart, end - partStart));
        partStart = end;
    }
    const auto itemsText = outputItemsText();
    const auto text = resultText();
    const auto final = finalResponse();
    auto keysOf = [](const std::optional<Json>& value) {
        return value ? sortedKeysDescription(&*value) : QStringLiteral("<none>");
    };
    return QStringLiteral("eventCounts=") +
           (counts.isEmpty() ? QStringLiteral("<none>") : counts.join(QLatin1Char(','))) +
           QStringLiteral("\nmalformedPayloads=") + QString::number(m_malformedPayloadCount) +
           QStringLiteral("\ndoneSentinels=") + QString::number(m_doneSentinelCount) +
           QStringLiteral("\ntextDeltaChars=") + QString::number(deltaChars) + QStringLiteral("\ntextDoneChars=") +
           QString::number(charsOf(m_outputTextDoneParts)) + QStringLiteral("\noutputItemCount=") +
           QString::number(m_outputItems.size()) + QStringLiteral("\noutputItemTextChars=") +
           QString::number(itemsText ? sseCharacters(*itemsText) : 0) + QStringLiteral("\ncompletedResponseKeys=") +
           keysOf(m_completedResponse) + QStringLiteral("\nlastJSONKeys=") + keysOf(lastJSON()) +
           QStringLiteral("\nfinalJSONKeys=") + keysOf(final) + QStringLiteral("\noutputTextChars=") +
           QString::number(text ? sseCharacters(*text) : 0) + QStringLiteral("\npayloadShapes=") +
           (m_payloadShapeSamples.isEmpty() ? QStringLiteral("<none>")
                                            : m_payloadShapeSamples.join(QStringLiteral(" | "))) +
           QStringLiteral("\nmalformedPayloadSamples=") +
           (m_malformedPayloadSamples.isEmpty() ? QStringLiteral("<none>")
                                                : m_malformedPayloadSamples.join(QStringLiteral(" | ")));
}
