#pragma once

#include "settings/StoredEnum.h"

// The closed sets of the file-task progress model, stored and compared as their case names.
enum class CompressionTaskKind { image, video, fileOperation };
QUIVYX_STORED_ENUM(CompressionTaskKind, {CompressionTaskKind::image, "image"}, {CompressionTaskKind::video, "video"},
                   {CompressionTaskKind::fileOperation, "fileOperation"});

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

enum class CompressionFileTaskActionKind { revealTargets, undoMoves };
QUIVYX_STORED_ENUM(CompressionFileTaskActionKind, {CompressionFileTaskActionKind::revealTargets, "revealTargets"},
                   {CompressionFileTaskActionKind::undoMoves, "undoMoves"});

inline bool isFinal(CompressionTaskPhase phase)
{
    return phase == CompressionTaskPhase::completed || phase == CompressionTaskPhase::failed;
}

inline bool isFinal(CompressionBatchItemStatus status)
{
    return status == CompressionBatchItemStatus::completed || status == CompressionBatchItemStatus::skipped ||
           status == CompressionBatchItemStatus::failed;
}
