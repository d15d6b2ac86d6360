#pragma once

#include <memory>

#include "settings/StoredEnum.h"

// The file tasks of the image, video and plug-in actions announce each change; the progress
// windows listen on the main thread.
enum class CompressionTaskPhase { started, progress, completed, failed };
QUIVYX_STORED_ENUM(CompressionTaskPhase, {CompressionTaskPhase::started, "started"},
                   {CompressionTaskPhase::progress, "progress"}, {CompressionTaskPhase::completed, "completed"},
                   {CompressionTaskPhase::failed, "failed"});

enum class CompressionBatchItemStatus { queued, analyzing, processing, completed, skipped, conflicted, failed };
QUIVYX_STORED_ENUM(CompressionBatchItemStatus, {CompressionBatchItemStatus::queued, "queued"},
                   {CompressionBatchItemStatus::analyzing, "analyzing"},
                   {CompressionBatchItemStatus::processing, "processing"},
                   {CompressionBatchItemStatus::completed, "completed"},
                   {CompressionBatchItemStatus::skipped, "skipped"},
                   {CompressionBatchItemStatus::conflicted, "conflicted"},
                   {CompressionBatchItemStatus::failed, "failed"});

enum class CompressionTaskLogCategory { general, plan, authorization, directory, file, summary, warning, error };
QUIVYX_STORED_ENUM(CompressionTaskLogCategory, {CompressionTaskLogCategory::general, "general"},
                   {CompressionTaskLogCategory::plan, "plan"},
                   {CompressionTaskLogCategory::authorization, "authorization"},
                   {CompressionTaskLogCategory::directory, "directory"}, {CompressionTaskLogCategory::file, "file"},
                   {CompressionTaskLogCategory::summary, "summary"}, {CompressionTaskLogCategory::warning, "warning"},
                   {CompressionTaskLogCategory::error, "error"});

enum class CompressionTaskChipTone { neutral, accent, success, warning, danger };
QUIVYX_STORED_ENUM(CompressionTaskChipTone, {CompressionTaskChipTone::neutral, "neutral"},
                   {CompressionTaskChipTone::accent, "accent"}, {CompressionTaskChipTone::success, "success"},
                   {CompressionTaskChipTone::warning, "warning"}, {CompressionTaskChipTone::danger, "danger"});

inline const QString compressionTaskDidChangeNotification = QStringLiteral("com.Quivyx.compressionTaskDidChange");

// Posts the change with the event as the notification's object: at once on the main thread,
// otherwise queued to it (the event is kept alive until then).
void postCompressionTaskDidChange(std::shared_ptr<const void> event);
