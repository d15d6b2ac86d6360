#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Trace of the floating toolbar's show, layout, presentation, aborts and hides. Every event names
// the frontmost application as its source and carries no operation identifier.
class ToolbarDiagnostics {
public:
    enum class HideReason {
        keyboardEvent,
        mouseClickOutside,
        mouseExitTimer,
        clipboardChanged,
        frontmostAppChanged,
        basicModeAppActivation,
    };

    // sourceName: the ToolbarSource case name ("direct", "menuBar", "fileDrag", "quickPasteActions").
    static void showRequested(const QString& sourceName);
    static void abortedNoContent();
    static void abortedNoContextualActions();
    static void presenting(int actionCount, const QRectF& contentFrame);
    static void presenterReceived(int actionCount);
    static void layout(const QSizeF& panelSize, const QRectF& selectionFrame, const QRectF& screenFrame,
                       double maxWidth, double maxHeight);
    static void presentationCompleted(const QRectF& panelFrame, bool visible, bool fileDragMode);
    static void hideRequested(bool hasPresenter, bool hasContent);
    static void hideReason(HideReason reason);

    static QString showRequestedMessage(const QString& sourceName);
    static QString presentingMessage(int actionCount, const QRectF& contentFrame);
    static QString layoutMessage(const QSizeF& panelSize, const QRectF& selectionFrame, const QRectF& screenFrame,
                                 double maxWidth, double maxHeight);
    static QString presentationCompletedMessage(const QRectF& panelFrame, bool visible, bool fileDragMode);
    static QString hideRequestedMessage(bool hasPresenter, bool hasContent);
    static QString hideReasonMessage(HideReason reason);
};
