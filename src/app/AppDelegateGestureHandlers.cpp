// Gestures that bypass the toolbar (a slide over a region to recognise, a double tap in a text
// field that pastes from the history) and the event-monitor callbacks that lead to them.
#include "app/AppDelegate.h"

#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "diagnostics/LogManager.h"
#include "input/EventMonitor.h"
#include "ocr/model/OCRSelectionTrigger.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

#include <QPointer>

void AppDelegate::wireShortcutEventCallbacks()
{
    EventMonitor& monitor = *m_eventMonitor;
    QPointer<AppDelegate> self(this);
    monitor.onSelectionTriggerRouteActivated = [self](const SelectionGestureType&) {
        if (self) self->selectionTriggerRouteActivated();
    };
    monitor.onOCRSelectionGesture = [self](const OCRSelectionTriggerActivation& activation,
                                           const SelectionGestureType& gesture, const InputEvent&) {
        if (self && !self->sharedShortcutHandlersSuppressed()) self->handleOCRSelectionGesture(activation, gesture);
    };
    monitor.onEditableDoubleTapCombinedPasteAction = [self](const ClipboardHistoryCombinedPasteAction& action,
                                                            const SelectionGestureType&, const InputEvent&) {
        if (self && !self->sharedShortcutHandlersSuppressed()) self->performEditableDoubleTapCombinedPaste(action);
    };
}

void AppDelegate::handleOCRSelectionGesture(const OCRSelectionTriggerActivation& activation,
                                            const SelectionGestureType& gesture)
{
    if (!PreferencesManager::shared().value(Settings::isQuivyxEnabled) || !isOCRSlideSelectionTriggerActive()) return;
    if (const auto& recognize = gestureServiceHooks().recognizeSlideSelection) {
        recognize(activation, gesture);
        return;
    }
    LogManager::logDiagnostic(QStringLiteral("OCR slide selection skipped reason=noRecognition"),
                              QAnyStringView("SelectionDiagnostic"), std::nullopt, true);
}

void AppDelegate::performEditableDoubleTapCombinedPaste(const ClipboardHistoryCombinedPasteAction& action)
{
    std::optional<RunningApplication> front;
    if (Workspace* workspace = Platform::current().workspace) front = workspace->frontmostApplication();
    cancelPendingClipboardTrigger();
    const qint64 count = action.kind == ClipboardPasteActionKind::singleItem
                             ? 1
                             : std::clamp<qint64>(action.fixedCount.value_or(3), 1, 50000);
    if (m_quickTriggerServices.performCombinedPaste) {
        m_quickTriggerServices.performCombinedPaste(action, count, front);
        return;
    }
    ClipboardHistoryQuickPaste::shared().performCombinedPaste(action, count, front, false);
}
