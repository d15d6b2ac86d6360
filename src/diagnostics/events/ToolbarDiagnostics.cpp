#include "diagnostics/events/ToolbarDiagnostics.h"

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logFrontmost(const char* category, F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), category, std::nullopt, false);
}

QString sizeText(const QSizeF& size)
{
    return QLatin1Char('(') + number(size.width()) + QStringLiteral(", ") + number(size.height()) + QLatin1Char(')');
}
}  // namespace

QString ToolbarDiagnostics::showRequestedMessage(const QString& sourceName)
{
    return QStringLiteral("TOOLBAR show requested source=") + sourceName;
}

QString ToolbarDiagnostics::presentingMessage(int actionCount, const QRectF& contentFrame)
{
    return QStringLiteral("TOOLBAR presenting actionCount=") + QString::number(actionCount) +
           QStringLiteral(" frame=") + rect(contentFrame);
}

QString ToolbarDiagnostics::layoutMessage(const QSizeF& panelSize, const QRectF& selectionFrame,
                                          const QRectF& screenFrame, double maxWidth, double maxHeight)
{
    return QStringLiteral("TOOLBAR layout panelSize=") + sizeText(panelSize) + QStringLiteral(" selectionFrame=") +
           rect(selectionFrame) + QStringLiteral(" screenFrame=") + rect(screenFrame) + QStringLiteral(" maxWidth=") +
           number(maxWidth) + QStringLiteral(" maxHeight=") + number(maxHeight);
}

QString ToolbarDiagnostics::presentationCompletedMessage(const QRectF& panelFrame, bool visible, bool fileDragMode)
{
    return QStringLiteral("TOOLBAR presentation completed panelFrame=") + rect(panelFrame) +
           QStringLiteral(" visible=") + boolText(visible) + QStringLiteral(" fileDragMode=") + boolText(fileDragMode);
}

QString ToolbarDiagnostics::hideRequestedMessage(bool hasPresenter, bool hasContent)
{
    return QStringLiteral("TOOLBAR hide requested hasPresenter=") + boolText(hasPresenter) +
           QStringLiteral(" hasContent=") + boolText(hasContent);
}

QString ToolbarDiagnostics::hideReasonMessage(HideReason reason)
{
    switch (reason) {
    case HideReason::keyboardEvent: return QStringLiteral("TOOLBAR hide reason=keyboard-event");
    case HideReason::mouseClickOutside: return QStringLiteral("TOOLBAR hide reason=mouse-click-outside");
    case HideReason::mouseExitTimer: return QStringLiteral("TOOLBAR hide reason=mouse-exit-timer");
    case HideReason::clipboardChanged: return QStringLiteral("TOOLBAR hide reason=clipboard-changed");
    case HideReason::frontmostAppChanged: return QStringLiteral("TOOLBAR hide reason=frontmost-app-changed");
    case HideReason::basicModeAppActivation: return QStringLiteral("TOOLBAR hide reason=basic-mode-app-activation");
    }
    return QString();
}

void ToolbarDiagnostics::showRequested(const QString& sourceName)
{
    logFrontmost("ToolbarCoordinator", [=] { return showRequestedMessage(sourceName); });
}

void ToolbarDiagnostics::abortedNoContent()
{
    logFrontmost("ToolbarCoordinator", [] { return QStringLiteral("TOOLBAR aborted reason=no-content"); });
}

void ToolbarDiagnostics::abortedNoContextualActions()
{
    logFrontmost("ToolbarCoordinator", [] { return QStringLiteral("TOOLBAR aborted reason=no-contextual-actions"); });
}

void ToolbarDiagnostics::presenting(int actionCount, const QRectF& contentFrame)
{
    logFrontmost("ToolbarCoordinator", [=] { return presentingMessage(actionCount, contentFrame); });
}

void ToolbarDiagnostics::presenterReceived(int actionCount)
{
    logFrontmost("NativeToolbarPresenter", [=] {
        return QStringLiteral("TOOLBAR presenter received actionCount=") + QString::number(actionCount);
    });
}

void ToolbarDiagnostics::layout(const QSizeF& panelSize, const QRectF& selectionFrame, const QRectF& screenFrame,
                                double maxWidth, double maxHeight)
{
    logFrontmost("NativeToolbarPresenter",
                 [=] { return layoutMessage(panelSize, selectionFrame, screenFrame, maxWidth, maxHeight); });
}

void ToolbarDiagnostics::presentationCompleted(const QRectF& panelFrame, bool visible, bool fileDragMode)
{
    logFrontmost("NativeToolbarPresenter",
                 [=] { return presentationCompletedMessage(panelFrame, visible, fileDragMode); });
}

void ToolbarDiagnostics::hideRequested(bool hasPresenter, bool hasContent)
{
    logFrontmost("ToolbarCoordinator", [=] { return hideRequestedMessage(hasPresenter, hasContent); });
}

void ToolbarDiagnostics::hideReason(HideReason reason)
{
    logFrontmost("ToolbarObserver", [=] { return hideReasonMessage(reason); });
}
