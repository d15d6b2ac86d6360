#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Gathers a Responses server-sent event stream, line by line, into the answer text, the output
// items, the completed response and an error message, with counters and bounded samples that
// describe the stream for developers. Never fails; one stream, one task.
class PluginAICodexSSECollector {
public:
    // Event types counted by name; later new ones, and longer names, are counted as "<other>".
    static constexpr int maximumCountedEventTypes = 64;
    static constexpr qsizetype maximumCountedEventTypeLength = 128;

    // Text delta events are read without building a document unless told otherwise; both ways
    // gather the same. An event whose data lines together (with the line breaks between them)
    // pass `maximumEventBytes` is dropped and `eventTooLarge` set; negative: no bound.
    enum class Decoding { fastDeltas, documentsOnly };
    explicit PluginAICodexSSECollector(Decoding decoding = Decoding::fastDeltas, qsizetype maximumEventBytes = -1)
        : m_decoding(decoding), m_maximumEventBytes(maximumEventBytes)
    {}

    // One line of the stream, UTF-8, with or without its terminator.
    void consumeLine(QByteArrayView line);
    void consumeLine(const QString& line) { consumeLine(QByteArrayView(line.toUtf8())); }
    void flushEvent();

    std::optional<QString> resultText() const;
    std::optional<Json> finalResponse() const;
    QString diagnosticSummary() const;
    const std::optional<QString>& streamErrorMessage() const { return m_streamErrorMessage; }
    bool eventTooLarge() const { return m_eventTooLarge; }

    const std::optional<Json>& completedResponse() const { return m_completedResponse; }
    const QStringList& outputTextDoneParts() const { return m_outputTextDoneParts; }
    const QList<Json>& outputItems() const { return m_outputItems; }
    const QMap<QString, int>& eventCounts() const { return m_eventCounts; }
    const QStringList& payloadShapeSamples() const { return m_payloadShapeSamples; }
    const QStringList& malformedPayloadSamples() const { return m_malformedPayloadSamples; }
    int malformedPayloadCount() const { return m_malformedPayloadCount; }
    int doneSentinelCount() const { return m_doneSentinelCount; }

    static QStringList extractOutputTexts(const Json& value);
    static QString describeJSONShape(const Json& value, int depth);
    static QString describeJSONScalar(const Json& value);
    static QString sortedKeysDescription(const Json* dictionary);
    static QString escapedPayloadPrefix(const QString& text);
    static bool isTerminalResponseEvent(const QString& type);
    static QString sseErrorEventMessage(const Json& payload);

private:
    void handleEvent(Json payload, const std::optional<QString>& sseEventName);
    void handleEventPayload(const Json& payload, const std::optional<QString>& sseEventName);
    void recordEvent(const QString& type, const Json& payload);
    void countEvent(const QString& type);
    void recordMalformedPayload(QByteArrayView payload, const std::optional<QString>& eventName, const QString& reason);
    void appendDoneTexts(const QStringList& texts);
    bool handleFastDelta(const QByteArray& payload);
    void appendOutputText(QByteArrayView utf8);
    void appendOutputText(const QString& text);
    void reserveOutputText(qsizetype more);
    std::optional<Json> lastJSON() const;
    void recordOutputItem(const Json& item);
    std::optional<QString> outputItemsText() const;

    std::optional<QString> m_eventName;
    // The event's data lines joined by line breaks, in one buffer: a buffer per line cost ten
    // times the stream.
    QByteArray m_data;
    bool m_hasData = false;
    bool m_skippingEvent = false;
    bool m_eventTooLarge = false;
    std::optional<Json> m_completedResponse;
    Decoding m_decoding;
    qsizetype m_maximumEventBytes;
    std::optional<Json> m_lastJSON;
    QByteArray m_lastFastPayload;  // the last event when it was read without a document
    QByteArray m_fastTypeBytes;    // the last fast event's type, to count it without a new text
    QString m_fastType;
    std::string m_fastDelta;  // a delta with escapes, decoded
    QString m_outputText;     // the delta texts joined, each part ending at its offset below
    QList<qsizetype> m_outputTextPartEnds;
    QStringList m_outputTextDoneParts;
    QSet<QString> m_outputTextDoneSignatures;
    QList<Json> m_outputItems;
    QSet<QString> m_outputItemIDs;
    QMap<QString, int> m_eventCounts;
    QStringList m_payloadShapeSamples;
    QStringList m_malformedPayloadSamples;
    int m_malformedPayloadCount = 0;
    int m_doneSentinelCount = 0;
    std::optional<QString> m_streamErrorMessage;
};
