#pragma once

#include "feedback/model/CompressionTaskEvent.h"

#include <QList>
#include <QStringList>

#include <mutex>
#include <optional>

// What a producer builds its next event from.
struct CompressionBatchSnapshot {
    double progress = 0;
    qint64 completedCount = 0;
    qint64 skippedCount = 0;
    qint64 totalInputBytes = 0;
    qint64 totalOutputBytes = 0;
    std::optional<double> savedRatio;
    QList<CompressionBatchItem> batchItems;
    bool operator==(const CompressionBatchSnapshot&) const = default;
};

// The per-file state of one batch run. Each item moves from queued (or processing) to exactly one
// final status; later changes of that item are ignored. An index outside the list changes
// nothing. Thread-safe: files of one batch may finish on several threads.
class CompressionBatchTracker {
public:
    explicit CompressionBatchTracker(const QStringList& sourceFileNames);

    CompressionBatchSnapshot markProcessing(qsizetype index);
    CompressionBatchSnapshot updateProgress(qsizetype index, double fraction);
    CompressionBatchSnapshot markCompleted(qsizetype index, const QString& outputFileName, qint64 inputBytes,
                                           qint64 outputBytes);
    CompressionBatchSnapshot markSkipped(qsizetype index, qint64 inputBytes, std::optional<qint64> outputBytes,
                                         const QString& reason);
    CompressionBatchSnapshot markFailed(qsizetype index, const QString& errorMessage);
    QList<CompressionBatchItem> batchItemsSnapshot() const;
    // Producers pass 1.0 for the final snapshot of a run.
    CompressionBatchSnapshot snapshot(std::optional<double> progressOverride = std::nullopt) const;

private:
    bool isOpen(qsizetype index) const;
    void markProcessingLocked(qsizetype index);
    CompressionBatchSnapshot snapshotLocked(std::optional<double> progressOverride) const;

    mutable std::mutex m_mutex;
    QList<CompressionBatchItem> m_batchItems;
    QList<double> m_progressValues;
    qint64 m_completedCount = 0;
    qint64 m_skippedCount = 0;
    qint64 m_totalInputBytes = 0;
    qint64 m_totalOutputBytes = 0;
};
