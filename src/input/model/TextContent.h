#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

#include "input/model/SelectionSource.h"
#include "input/model/SelectionTextRole.h"
#include "ocr/model/OCRTriggerResponseKind.h"

// The captured selection handed to the toolbar. Equality leaves out the frame.
struct TextContent {
    QString text;  // as read, untrimmed
    SelectionTextRole textRole = SelectionTextRole::automatic;
    QList<QUrl> selectedFileURLs;
    QList<QUrl> selectedRemoteFileURLs;
    QRectF frame;
    std::optional<QString> bundleID;
    SelectionSource source = SelectionSource::accessibilityAPI;
    std::optional<QPointF> screenPosition;
    bool canCut = false;
    bool canPaste = false;
    std::optional<QRectF> pendingOCRRegion;
    QSet<OCRTriggerResponseKind> pendingOCRResponseKinds;

    bool operator==(const TextContent& other) const;

    // False for blank text; otherwise actionable is true, fileReference false, automatic true only
    // without file candidates.
    static bool isActionableText(const QString& text, bool hasFileCandidates, SelectionTextRole role);
    // Selected files, remote resources, local paths in the text or file links in the text.
    bool hasFileCandidates() const;
    // Something to act on: non-blank text, file candidates, or a pending recognition region with kinds.
    bool hasContent() const;
    bool hasPendingOCRSelection() const;
    // One line for the diagnostic log, fifteen key=value items. Carries counts and flags only.
    QString diagnosticDescription() const;

    // Path extensions, lower-cased, non-empty, unique, sorted, as "[a,b]".
    static QString extensionListDescription(const QList<QUrl>& urls);
};
