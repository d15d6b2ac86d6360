#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

#include "feedback/model/CompressionTaskEvent.h"

// One file task a script reports on the progress card: what it last said, kept by the host API
// object that began it.
struct PluginFileTaskSession {
    QString sessionID;
    std::optional<QUuid> interactionID;
    QString actionIdentifier;
    QString fileName;
    QString headlineText;
    QString detailText;
    qint64 totalCount = 1;
    qint64 completedCount = 0;
    qint64 skippedCount = 0;
    double progress = 0.02;
    QStringList activityLogs;
    QList<CompressionTaskLogEntry> activityEntries;
    QList<CompressionTaskSummaryChip> summaryChips;
    QList<CompressionTaskFailureGroup> failureGroups;
    std::optional<CompressionTaskSectionTitles> sectionTitles;
    QList<CompressionFileTaskActionButton> actionButtons;
    QStringList targetDirectoryPaths;
    QList<CompressionFileTaskUndoOperation> undoOperations;
    QList<CompressionBatchItem> batchItems;
};
