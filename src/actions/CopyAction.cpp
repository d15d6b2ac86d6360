#include "actions/CopyAction.h"

#include "access/ClipboardMonitorSuppression.h"
#include "access/PasteboardWriter.h"
#include "foundation/Localization.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

QString CopyAction::title() const
{
    return localized("Copy");
}
QString CopyAction::actionDescription() const
{
    return localized("Copy selected text to clipboard");
}

QCoro::Task<void> CopyAction::perform(ActionContext context)
{
    ClipboardMonitorSuppression::shared().setCopyMonitorSuppressed(true);
    if (Pasteboard* pasteboard = Platform::current().pasteboard) {
        pasteboard->clearContents();
        pasteboard->setString(context.selectedText, PasteboardType::string);
    }
    co_return;
}

QCoro::Task<ActionAvailability> CopyAction::isAvailable(ActionContext context)
{
    co_return ActionAvailability{!context.selectedText.isEmpty(), false};
}

QString CutAction::title() const
{
    return localized("Cut");
}
QString CutAction::actionDescription() const
{
    return localized("Cut selected text and copy to clipboard");
}

QCoro::Task<void> CutAction::perform(ActionContext context)
{
    PasteboardWriter::cutTextInActiveApp(context.selectedText);
    co_return;
}

QCoro::Task<ActionAvailability> CutAction::isAvailable(ActionContext context)
{
    co_return ActionAvailability{!context.selectedText.isEmpty() && context.canCut, false};
}
