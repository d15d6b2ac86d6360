#include "feedback/CompressionBatchTracker.h"

#include <algorithm>
#include <cmath>

CompressionBatchTracker::CompressionBatchTracker(const QStringList& sourceFileNames)
{
    for (const QString& name : sourceFileNames) {
        CompressionBatchItem item;
        item.sourceFileName = name;
        m_batchItems << item;
        m_progressValues << 0.0;
    }
}

bool CompressionBatchTracker::isOpen(qsizetype index) const
{
    return index >= 0 && index < m_batchItems.size() && !isFinal(m_batchItems[index].status);
}

void CompressionBatchTracker::markProcessingLocked(qsizetype index)
{
    if (index < 0 || index >= m_batchItems.size()) return;
    CompressionBatchItem& item = m_batchItems[index];
    if (item.status != CompressionBatchItemStatus::queued) return;
    item.status = CompressionBatchItemStatus::processing;
    item.detailText.reset();
    item.statusText.reset();
}

CompressionBatchSnapshot CompressionBatchTracker::markProcessing(qsizetype index)
{
    std::lock_guard lock(m_mutex);
    markProcessingLocked(index);
    return snapshotLocked(std::nullopt);
}

CompressionBatchSnapshot CompressionBatchTracker::updateProgress(qsizetype index, double fraction)
{
    std::lock_guard lock(m_mutex);
    if (isOpen(index)) {
        if (!std::isnan(fraction))
            m_progressValues[index] = std::max(m_progressValues[index], std::min(0.99, std::max(0.0, fraction)));
        markProcessingLocked(index);
    }
    return snapshotLocked(std::nullopt);
}

CompressionBatchSnapshot CompressionBatchTracker::markCompleted(qsizetype index, const QString& outputFileName,
                                                                qint64 inputBytes, qint64 outputBytes)
{
    std::lock_guard lock(m_mutex);
    if (isOpen(index)) {
        ++m_completedCount;
        m_totalInputBytes += inputBytes;
        m_totalOutputBytes += outputBytes;
        m_progressValues[index] = 1.0;
        CompressionBatchItem item;
        item.sourceFileName = m_batchItems[index].sourceFileName;
        item.outputFileName = outputFileName;
        item.status = CompressionBatchItemStatus::completed;
        item.sourceBytes = inputBytes;
        item.outputBytes = outputBytes;
        m_batchItems[index] = item;
    }
    return snapshotLocked(std::nullopt);
}

CompressionBatchSnapshot CompressionBatchTracker::markSkipped(qsizetype index, qint64 inputBytes,
                                                              std::optional<qint64> outputBytes, const QString& reason)
{
    std::lock_guard lock(m_mutex);
    if (isOpen(index)) {
        const qint64 output = outputBytes.value_or(inputBytes);
        ++m_skippedCount;
        m_totalInputBytes += inputBytes;
        m_totalOutputBytes += output;
        m_progressValues[index] = 1.0;
        CompressionBatchItem item;
        item.sourceFileName = m_batchItems[index].sourceFileName;
        item.status = CompressionBatchItemStatus::skipped;
        item.detailText = reason;
        item.sourceBytes = inputBytes;
        item.outputBytes = output;
        m_batchItems[index] = item;
    }
    return snapshotLocked(std::nullopt);
}

CompressionBatchSnapshot CompressionBatchTracker::markFailed(qsizetype index, const QString& errorMessage)
{
    std::lock_guard lock(m_mutex);
    if (isOpen(index)) {
        m_progressValues[index] = 1.0;
        CompressionBatchItem item;
        item.sourceFileName = m_batchItems[index].sourceFileName;
        item.status = CompressionBatchItemStatus::failed;
        item.errorMessage = errorMessage;
        m_batchItems[index] = item;
    }
    return snapshotLocked(std::nullopt);
}

QList<CompressionBatchItem> CompressionBatchTracker::batchItemsSnapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_batchItems;
}

CompressionBatchSnapshot CompressionBatchTracker::snapshot(std::optional<double> progressOverride) const
{
    std::lock_guard lock(m_mutex);
    return snapshotLocked(progressOverride);
}

CompressionBatchSnapshot CompressionBatchTracker::snapshotLocked(std::optional<double> progressOverride) const
{
    CompressionBatchSnapshot s;
    double progress = 0;
    if (progressOverride) {
        progress = *progressOverride;
    } else if (!m_progressValues.isEmpty()) {
        double sum = 0;
        for (double v : m_progressValues) sum += v;
        progress = sum / double(m_progressValues.size());
    }
    s.progress = std::clamp(progress, 0.0, 1.0);
    s.completedCount = m_completedCount;
    s.skippedCount = m_skippedCount;
    s.totalInputBytes = m_totalInputBytes;
    s.totalOutputBytes = m_totalOutputBytes;
    if (m_totalInputBytes >= 1)
        s.savedRatio = double(m_totalInputBytes - m_totalOutputBytes) / double(m_totalInputBytes);
    s.batchItems = m_batchItems;
    return s;
}
