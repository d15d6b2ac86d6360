#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

#include "feedback/model/CompressionTaskEnums.h"

struct Notification;

// One line of a task's activity log.
struct CompressionTaskLogEntry {
    QString message;
    CompressionTaskLogCategory category = CompressionTaskLogCategory::general;
    bool isPinned = false;
    bool operator==(const CompressionTaskLogEntry&) const = default;
};

// One counter chip of a task's plan.
struct CompressionTaskSummaryChip {
    QString title;
    qint64 count = 0;
    CompressionTaskChipTone tone = CompressionTaskChipTone::neutral;
    bool operator==(const CompressionTaskSummaryChip&) const = default;
};

// Failures of one kind under one heading.
struct CompressionTaskFailureGroup {
    QString identifier;
    QString title;
    qint64 count = 0;
    QStringList items;
    std::optional<QString> detailText;
    bool operator==(const CompressionTaskFailureGroup&) const = default;
};

// One file move that can be taken back.
struct CompressionFileTaskUndoOperation {
    QString sourcePath;
    QString destinationPath;
    QString fileName;
    bool operator==(const CompressionFileTaskUndoOperation&) const = default;
};

// A command the card offers after a file task.
struct CompressionFileTaskActionButton {
    CompressionFileTaskActionKind kind = CompressionFileTaskActionKind::revealTargets;
    QString title;
    bool isEnabled = true;
    bool operator==(const CompressionFileTaskActionButton&) const = default;
};

// Heading overrides for the card's sections; an absent title keeps the card's own.
struct CompressionTaskSectionTitles {
    std::optional<QString> planTitle;
    std::optional<QString> logTitle;
    std::optional<QString> fileTitle;
    std::optional<QString> failureTitle;
    std::optional<QString> actionTitle;
    bool operator==(const CompressionTaskSectionTitles&) const = default;
};

// One file of a task.
struct CompressionBatchItem {
    QString sourceFileName;
    std::optional<QString> outputFileName;
    CompressionBatchItemStatus status = CompressionBatchItemStatus::queued;
    std::optional<QString> detailText;
    std::optional<QString> statusText;
    std::optional<qint64> sourceBytes;
    std::optional<qint64> outputBytes;
    std::optional<QString> errorMessage;
    bool operator==(const CompressionBatchItem&) const = default;
};

// The state of one task run at one moment. Events travel between threads and are kept by
// several windows, so they are shared as immutable objects (CompressionTaskEventPtr): a change
// is always a new event.
struct CompressionTaskEvent {
    std::optional<QUuid> interactionID;
    QString actionIdentifier;
    CompressionTaskKind kind = CompressionTaskKind::image;
    CompressionTaskPhase phase = CompressionTaskPhase::started;
    double progress = 0;
    QString fileName;
    std::optional<QString> headlineText;
    QString detailText;
    qint64 totalCount = 0;
    qint64 completedCount = 0;
    qint64 skippedCount = 0;
    std::optional<qint64> inputBytes;
    std::optional<qint64> outputBytes;
    std::optional<double> savedRatio;
    std::optional<QString> errorMessage;
    QStringList activityLogs;
    QList<CompressionTaskLogEntry> activityEntries;
    QList<CompressionTaskSummaryChip> summaryChips;
    QList<CompressionTaskFailureGroup> failureGroups;
    std::optional<CompressionTaskSectionTitles> sectionTitles;
    QList<CompressionFileTaskActionButton> actionButtons;
    QStringList targetDirectoryPaths;
    QList<CompressionFileTaskUndoOperation> undoOperations;
    QList<CompressionBatchItem> batchItems;
    // The plug-in whose script reported the task; its undo buttons take back only its own moves.
    std::optional<QString> pluginIdentifier;

    bool operator==(const CompressionTaskEvent&) const = default;
};
using CompressionTaskEventPtr = std::shared_ptr<const CompressionTaskEvent>;

inline const QString compressionTaskDidChangeNotificationName = QStringLiteral("com.Quivyx.compressionTaskDidChange");
inline const QString pluginFileOperationActionIdentifier = QStringLiteral("plugin.file_operation");

// The panel kind of an action: clones count as the built-in action they copy; only the image
// and video actions have one.
std::optional<CompressionTaskKind> compressionTaskKindForAction(const QString& actionIdentifier);

// Posts the change with the event as the notification's object: at once on the main thread,
// otherwise queued to it (the event is kept alive until then).
void postCompressionTaskDidChange(const CompressionTaskEventPtr& event);
// The event a change notification carries, or null when its object is anything else.
CompressionTaskEventPtr compressionTaskEvent(const Notification& notification);
