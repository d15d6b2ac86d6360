#pragma once

#include "access/PasteboardReading.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What a pasteboard holds for a trigger: local files, remote files or text.
struct ClipboardTriggerContent {
    enum class Kind { text, fileURLs, remoteFileURLs };

    QString text;
    Kind kind = Kind::text;
    QList<QUrl> fileURLs;
    QList<QUrl> remoteFileURLs;
    ClipboardEditableTextEvidence editableTextEvidence = ClipboardEditableTextEvidence::none;

    bool operator==(const ClipboardTriggerContent&) const = default;
    bool hasContent() const;

    // Absent when the pasteboard holds nothing a trigger can use.
    static std::optional<ClipboardTriggerContent> fromPasteboard(Pasteboard& pasteboard);
    static std::optional<ClipboardTriggerContent> fromItems(const QList<PasteboardItem>& items);
};
