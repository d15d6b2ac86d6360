// The selections a global shortcut acts on: a mouse selection made just before it, a copy at the
// pointer, or what the clipboard holds.
#include "app/AppDelegate.h"

#include "access/AccessibilityManager.h"
#include "access/ClipboardTriggerContent.h"
#include "foundation/Scheduler.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QPointer>

namespace {
bool shortcutSelectionHasText(const std::optional<TextContent>& content)
{
    return content && !content->text.trimmed().isEmpty();
}
}  // namespace

TextContent AppDelegate::shortcutPasteboardContent(QPointF point)
{
    const Platform& platform = Platform::current();
    TextContent content;
    if (Pasteboard* pasteboard = platform.pasteboard) {
        if (const std::optional<ClipboardTriggerContent> clip = ClipboardTriggerContent::fromPasteboard(*pasteboard)) {
            content.text = clip->text;
            if (clip->kind != ClipboardTriggerContent::Kind::text) content.textRole = SelectionTextRole::fileReference;
            content.selectedFileURLs = clip->fileURLs;
            content.selectedRemoteFileURLs = clip->remoteFileURLs;
        } else {
            content.text = pasteboard->stringForType(PasteboardType::string).value_or(QString());
        }
    }
    content.frame = QRectF(point, QSizeF(1, 1));
    if (platform.workspace)
        if (const auto front = platform.workspace->frontmostApplication()) content.bundleID = front->bundleIdentifier;
    content.source = SelectionSource::hotkey;
    content.screenPosition = point;
    content.canCut = content.canPaste = AccessibilityManager::shared().isTrusted();
    return content;
}

TextContent AppDelegate::shortcutContentAtPoint(const TextContent& content, QPointF point)
{
    TextContent stamped = content;
    stamped.source = SelectionSource::hotkey;
    if (!stamped.screenPosition) stamped.screenPosition = point;
    stamped.pendingOCRRegion.reset();
    stamped.pendingOCRResponseKinds.clear();
    return stamped;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::recentGestureSelection()
{
    const std::optional<ShortcutSelectionGestureCapture> capture = recentShortcutSelectionGesture();
    if (!capture) co_return std::nullopt;
    QPointer<AppDelegate> self(this);
    // The application may still be taking the selection the gesture just made.
    const Duration wait = capture->capturedAt + fromSeconds(shortcutSelectionSettleDelay) - Scheduler::shared().uptime();
    if (wait > Duration::zero()) {
        auto settle = Scheduler::shared().sleep(wait);
        co_await settle;
        if (!self) co_return std::nullopt;
    }
    auto preliminaryRead = m_selectionReaders.preliminary ? m_selectionReaders.preliminary(capture->gesture)
                                                          : defaultPreliminaryRead(capture->gesture);
    const auto fetched = co_await preliminaryRead;
    if (!self) co_return std::nullopt;
    auto finalRead = resolveFinalSelection(fetched.first, capture->gesture);
    const std::optional<TextContent> resolved = co_await finalRead;
    if (!self) co_return std::nullopt;
    if (shortcutSelectionHasText(resolved)) co_return shortcutContentAtPoint(*resolved, capture->screenPosition);
    auto copyRead = readSelectionByCopy(capture->gesture, true);
    const std::optional<TextContent> copied = co_await copyRead;
    if (!self) co_return std::nullopt;
    if (shortcutSelectionHasText(copied)) co_return shortcutContentAtPoint(*copied, capture->screenPosition);
    co_return std::nullopt;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::shortcutTextSelection(QPointF pointer)
{
    if (!AccessibilityManager::shared().isTrusted()) co_return std::nullopt;
    QPointer<AppDelegate> self(this);
    auto recent = recentGestureSelection();
    const std::optional<TextContent> fromGesture = co_await recent;
    if (!self) co_return std::nullopt;
    if (fromGesture) co_return fromGesture;
    auto copyRead = readSelectionByCopy(SelectionGestureType::click(1, pointer), true);
    const std::optional<TextContent> copied = co_await copyRead;
    if (!self) co_return std::nullopt;
    if (shortcutSelectionHasText(copied)) co_return shortcutContentAtPoint(*copied, pointer);
    co_return std::nullopt;
}
