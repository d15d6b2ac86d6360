#include "input/FallbackActor.h"

#include "access/AXManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/ClipboardTriggerContent.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardSnapshot.h"
#include "foundation/Async.h"
#include "foundation/Scheduler.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

struct FallbackActor::Preflight {
    QPointF position;
    std::optional<qint32> processIdentifier;
    std::optional<QString> bundleID;
    TargetAssessment targetAssessment = TargetAssessment::indeterminate;
    AXEditCommandAvailability commandAvailability;
    bool isTerminal = false;
};

namespace FallbackActorDetail {

bool isUsable(const std::optional<ClipboardTriggerContent>& content)
{
    return content &&
           (!content->text.trimmed().isEmpty() || !content->fileURLs.isEmpty() || !content->remoteFileURLs.isEmpty());
}

// The copied items written back with the marker types clipboard tools skip, all or nothing.
void markTransient(Pasteboard& pb, const QList<PasteboardItem>& items)
{
    QList<PasteboardItem> copies;
    for (const PasteboardItem& item : items) {
        std::optional<PasteboardItem> copy = PasteboardSnapshot::transientCopyOfPasteboardItem(item);
        if (!copy) return;
        copies << *copy;
    }
    if (copies.isEmpty()) return;
    pb.clearContents();
    pb.writeItems(copies);
}

// Clears the flag however the cycle ends.
struct InProgress {
    std::atomic<bool>& flag;
    ~InProgress() { flag = false; }
};

}  // namespace FallbackActorDetail

FallbackActor& FallbackActor::shared()
{
    static FallbackActor* actor = new FallbackActor();
    return *actor;
}

FallbackActor::FallbackActor() : FallbackActor(Dependencies{}) {}

FallbackActor::FallbackActor(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

QCoro::Task<std::optional<TextContent>> FallbackActor::readSelectionByCopy(SelectionGestureType gesture,
                                                                           bool useCommandC, quint32 pressServerTime)
{
    if (m_isFallbackInProgress.exchange(true)) co_return std::nullopt;
    FallbackActorDetail::InProgress guard{m_isFallbackInProgress};

    const Platform& platform = Platform::current();
    Preflight preflight;
    preflight.position = gesture.anchorPoint();
    if (platform.workspace)
        if (const std::optional<RunningApplication> front = platform.workspace->frontmostApplication()) {
            if (front->processIdentifier >= 0) preflight.processIdentifier = front->processIdentifier;
            preflight.bundleID = front->bundleIdentifier;
        }
    // Decided before anything is posted: a terminal takes Ctrl+C for an interrupt.
    preflight.isTerminal = platform.keyPoster && platform.keyPoster->isFocusedWindowTerminal();
    AXManager& ax = m_dependencies.ax ? *m_dependencies.ax : AXManager::shared();
    preflight.targetAssessment = AXManager::isSandboxed() ? TargetAssessment::editable
                                                          : ax.assessEditableTargetAtPoint(preflight.position, false);
    if (!AXManager::isSandboxed() && preflight.processIdentifier) {
        QCoro::Task<AXEditCommandAvailability> lookup =
            m_dependencies.editCommandAvailability
                ? m_dependencies.editCommandAvailability(*preflight.processIdentifier)
                : AXManager::editCommandAvailability(*preflight.processIdentifier);
        preflight.commandAvailability = co_await std::move(lookup);
    }

    if (preflight.isTerminal) {
        std::optional<TextContent> primary = co_await readTerminalSelection(preflight, pressServerTime);
        co_return primary;
    }
    if (!useCommandC && preflight.commandAvailability.copy != AXCommandAvailability::enabled) co_return std::nullopt;
    std::optional<TextContent> copied = co_await copySelectionRoundTrip(preflight, useCommandC);
    co_return copied;
}

QCoro::Task<std::optional<TextContent>> FallbackActor::readTerminalSelection(const Preflight& preflight,
                                                                             quint32 pressServerTime)
{
    Pasteboard* pb = Platform::current().pasteboard;
    if (!pb || pressServerTime == 0) co_return std::nullopt;
    Scheduler& clock = Scheduler::shared();
    const Instant start = clock.uptime();
    // The terminal takes PRIMARY at the release; its notice may still be on the way.
    while (clock.uptime() - start < copyBudget) {
        if (pb->primaryChangeCount() > 0 && pb->primaryTimestamp() >= pressServerTime) {
            const double left = toSeconds(copyBudget - (clock.uptime() - start));
            const std::optional<SelectionText> selection =
                co_await runOn(m_queue, [pb, left] { return pb->primarySelectionWithin(left); });
            if (!selection || selection->text.trimmed().isEmpty()) co_return std::nullopt;
            TextContent content;
            content.text = selection->text;
            content.frame = QRectF(preflight.position, QSizeF(1, 1));
            content.bundleID = preflight.bundleID;
            content.source = SelectionSource::menuBarAction;
            content.screenPosition = preflight.position;
            // Nothing is ever cut from or pasted into a terminal.
            co_return content;
        }
        co_await clock.sleep(pollInterval);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TextContent>> FallbackActor::copySelectionRoundTrip(const Preflight& preflight,
                                                                              bool useCommandC)
{
    using FallbackActorDetail::isUsable;
    Pasteboard* pb = Platform::current().pasteboard;
    if (!pb) co_return std::nullopt;
    Scheduler& clock = Scheduler::shared();
    ClipboardMonitorSuppression& suppression = ClipboardMonitorSuppression::shared();
    suppression.beginScopedSuppression(suppressionReason);

    const double snapshotBudget = toSeconds(copyBudget);
    const std::optional<QList<PasteboardItem>> snapshot =
        co_await runOn(m_queue, [pb, snapshotBudget] { return capturePasteboardSnapshot(*pb, snapshotBudget); });
    if (!snapshot) {
        // What the user has there cannot be read back: copying over it would lose it for good.
        suppression.endScopedSuppression(suppressionReason, true);
        co_return std::nullopt;
    }
    const qint64 initialCount = pb->changeCount();
    co_await runOn(m_queue, [pb] { pb->clearContents(); });

    bool copyPosted = true;
    if (useCommandC) {
        postInjectedKeyStroke(8, 0x100000);
    } else {
        QCoro::Task<MenuCommandPressResult> press =
            m_dependencies.pressCopyMenuItem
                ? m_dependencies.pressCopyMenuItem(preflight.processIdentifier.value_or(-1))
                : AXManager::performPreflightedEditMenuCommand(SystemMenuItem::copy,
                                                               preflight.processIdentifier.value_or(-1));
        const MenuCommandPressResult pressed = co_await std::move(press);
        copyPosted = pressed == MenuCommandPressResult::pressed || pressed == MenuCommandPressResult::pressTimedOut;
    }

    std::optional<ClipboardTriggerContent> content;
    if (copyPosted) {
        const Instant waitStart = clock.uptime();
        while (clock.uptime() - waitStart < copyBudget) {
            if (pb->changeCount() > initialCount) {
                // Each read fits in what is left of the wait.
                const double budget = qMax(0.05, toSeconds(copyBudget - (clock.uptime() - waitStart)));
                std::optional<ClipboardTriggerContent> read = co_await runOn(m_queue, [pb, budget] {
                    const PasteboardRead items = pb->readItemsWithin(budget);
                    std::optional<ClipboardTriggerContent> found = ClipboardTriggerContent::fromItems(items.items);
                    if (isUsable(found)) FallbackActorDetail::markTransient(*pb, items.items);
                    return found;
                });
                if (isUsable(read)) {
                    content = std::move(read);
                    break;
                }
            }
            co_await clock.sleep(pollInterval);
        }
    }

    std::optional<TextContent> result;
    if (isUsable(content)) {
        TextContent t;
        t.text = content->text;
        t.textRole = content->kind == ClipboardTriggerContent::Kind::text ? SelectionTextRole::automatic
                                                                          : SelectionTextRole::fileReference;
        t.selectedFileURLs = content->fileURLs;
        t.selectedRemoteFileURLs = content->remoteFileURLs;
        t.frame = QRectF(preflight.position, QSizeF(1, 1));
        t.bundleID = preflight.bundleID;
        t.source = SelectionSource::menuBarAction;
        t.screenPosition = preflight.position;
        if (AXManager::isSandboxed()) {
            t.canCut = t.canPaste = true;
        } else {
            const bool editable =
                preflight.targetAssessment == TargetAssessment::editable ||
                (preflight.targetAssessment == TargetAssessment::indeterminate &&
                 content->editableTextEvidence == ClipboardEditableTextEvidence::chromiumEditorMetadata);
            t.canCut = editable && preflight.commandAvailability.cut == AXCommandAvailability::enabled;
            t.canPaste = editable && preflight.commandAvailability.paste == AXCommandAvailability::enabled;
        }
        result = t;
    }

    // Named, not a temporary: GCC 12 may destroy a temporary of a co_await expression twice, and
    // this one holds the user's items.
    auto restore = [pb, snapshot] { restorePasteboardSnapshot(*pb, snapshot); };
    co_await runOn(m_queue, std::move(restore));
    suppression.endScopedSuppression(suppressionReason, true);
    co_return result;
}
