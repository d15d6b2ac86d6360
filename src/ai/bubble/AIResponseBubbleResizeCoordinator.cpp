#include "ai/bubble/AIResponseBubbleResizeCoordinator.h"

#include "foundation/Scheduler.h"

#include <cmath>

namespace {
double resizeTop(const QRectF& r)
{
    return r.y() + r.height();
}
double resizeRight(const QRectF& r)
{
    return r.x() + r.width();
}
}  // namespace

AIResponseBubbleResizeCoordinator::AIResponseBubbleResizeCoordinator() = default;

AIResponseBubbleResizeCoordinator::~AIResponseBubbleResizeCoordinator()
{
    *m_alive = false;
}

double AIResponseBubbleResizeCoordinator::maximumWindowWidth() const
{
    Context c = context();
    return c.visibleScreenWidth ? std::max(*c.visibleScreenWidth - 24, 1.0) : 836;
}

double AIResponseBubbleResizeCoordinator::maximumWindowHeight() const
{
    Context c = context();
    return c.visibleScreenHeight ? std::max(*c.visibleScreenHeight - 24, 1.0) : 876;
}

double AIResponseBubbleResizeCoordinator::clampedSystemLiveResizeHeight(double proposed) const
{
    double minimum = context().isPosterMode ? 220 : 116;
    return std::min(std::max(maximumWindowHeight(), minimum), std::max(minimum, proposed));
}

void AIResponseBubbleResizeCoordinator::windowWillStartLiveResize()
{
    isUserResizingWindow = true;
    Context c = context();
    resizeDebugLastAppliedFrame = c.hasWindow ? std::optional<QRectF>(c.windowFrame) : std::nullopt;
    resizeSessionInitialFrame = resizeDebugLastAppliedFrame;
    ++liveResizeContentRefreshGeneration;
    pendingLiveResizeContentEdges = {};
    pendingLiveResizeNeedsReflow = false;
    isLiveResizeContentRefreshScheduled = false;
    if (applyMainContentFillMode) applyMainContentFillMode();
    if (c.hasWindow && setWindowMaximumSize) setWindowMaximumSize(QSizeF(maximumWindowWidth(), maximumWindowHeight()));
}

void AIResponseBubbleResizeCoordinator::windowDidResize()
{
    Context c = context();
    if (!isUserResizingWindow || !c.hasWindow) return;
    const QRectF frame = c.windowFrame;
    const QRectF reference = resizeSessionInitialFrame.value_or(resizeDebugLastAppliedFrame.value_or(frame));
    using E = AIResponseBubbleResizeEdge;
    AIResponseBubbleResizeEdges edges;
    if (std::abs(frame.x() - reference.x()) >= 1) edges |= E::left;
    if (std::abs(resizeRight(frame) - resizeRight(reference)) >= 1) edges |= E::right;
    if (std::abs(frame.y() - reference.y()) >= 1) edges |= E::bottom;
    if (std::abs(resizeTop(frame) - resizeTop(reference)) >= 1) edges |= E::top;
    if (!edges) {
        if (std::abs(frame.width() - reference.width()) >= 1) edges |= E::right;
        if (std::abs(frame.height() - reference.height()) >= 1) edges |= E::top;
    }
    const double maxWidth = std::max(380.0, maximumWindowWidth());
    const double width = std::min(std::max(frame.width(), 380.0), maxWidth);
    const double height = clampedSystemLiveResizeHeight(frame.height());
    const double widthDelta = std::abs(width - c.configuredWidth);
    std::optional<QRectF> sessionFrame =
        resizeSessionInitialFrame ? resizeSessionInitialFrame : resizeDebugLastAppliedFrame;
    const double sessionHeightDelta = sessionFrame ? std::abs(height - sessionFrame->height()) : 0;
    const double heightDelta = manualWindowHeight ? std::abs(*manualWindowHeight - height) : sessionHeightDelta;

    if (!c.isPosterMode) {
        if (widthDelta >= 1) {
            if (applyConfiguredWidth) applyConfiguredWidth(width);
            needsFinalLayoutSync = true;
        }
        bool applyHeight =
            (!manualWindowHeight && (widthDelta >= 1 || sessionHeightDelta >= 1.5)) || heightDelta >= 1.5;
        if (applyHeight) {
            double minimum = minimumInteractiveWindowHeight ? minimumInteractiveWindowHeight() : 116;
            double manual = std::min(std::max(maximumWindowHeight(), minimum), std::max(height, minimum));
            manualWindowHeight = manual;
            if (applyConfiguredHeight) applyConfiguredHeight(manual);
            if (applyMainContentFillMode) applyMainContentFillMode();
            needsFinalLayoutSync = true;
        }
        if (applyHeight || widthDelta >= 1) {
            lastResizeEdges = edges;
            resizeDebugLastAppliedFrame = frame;
            scheduleLiveResizeContentRefresh(edges, widthDelta >= 1);
        }
        return;
    }
    double proposed = width;
    if (!movesSideEdge(edges) && widthDelta < 1) proposed = c.configuredWidth;
    bool heightDriven = edges.testAnyFlags(E::top | E::bottom) || sessionHeightDelta >= 1.5;
    double resolved =
        heightDriven && resolvePosterWidthForResize ? resolvePosterWidthForResize(height, proposed, edges) : proposed;
    resolved = std::min(std::max(resolved, 380.0), maxWidth);
    double delta = std::abs(resolved - c.configuredWidth);
    if (delta < 1 && !heightDriven) return;
    if (delta >= 1 && applyConfiguredWidth) applyConfiguredWidth(resolved);
    needsFinalLayoutSync = true;
    lastResizeEdges = edges;
    if (refreshResizeContent) refreshResizeContent(true);
    resizeDebugLastAppliedFrame = frame;
}

void AIResponseBubbleResizeCoordinator::scheduleLiveResizeContentRefresh(AIResponseBubbleResizeEdges edges, bool reflow)
{
    if (!isUserResizingWindow) {
        if (refreshResizeContent) refreshResizeContent(reflow);
        return;
    }
    pendingLiveResizeContentEdges = edges;
    pendingLiveResizeNeedsReflow = pendingLiveResizeNeedsReflow || reflow;
    if (isLiveResizeContentRefreshScheduled) return;
    isLiveResizeContentRefreshScheduled = true;
    quint64 generation = liveResizeContentRefreshGeneration;
    double delay = movesSideEdge(edges) || pendingLiveResizeNeedsReflow ? liveResizeReflowContentInterval
                                                                        : liveResizeVerticalContentInterval;
    std::weak_ptr<bool> alive = m_alive;
    Scheduler::shared().after(fromSeconds(delay), [this, alive, generation] {
        if (alive.expired() || generation != liveResizeContentRefreshGeneration) return;
        bool hadEdges = bool(pendingLiveResizeContentEdges);
        bool reflowNow = pendingLiveResizeNeedsReflow;
        pendingLiveResizeContentEdges = {};
        pendingLiveResizeNeedsReflow = false;
        isLiveResizeContentRefreshScheduled = false;
        if ((reflowNow || hadEdges) && refreshResizeContent) refreshResizeContent(reflowNow);
    });
}

void AIResponseBubbleResizeCoordinator::windowDidEndLiveResize()
{
    bool hadEdges = bool(pendingLiveResizeContentEdges);
    bool reflow = pendingLiveResizeNeedsReflow;
    pendingLiveResizeContentEdges = {};
    pendingLiveResizeNeedsReflow = false;
    isLiveResizeContentRefreshScheduled = false;
    if ((hadEdges || reflow) && refreshResizeContent) refreshResizeContent(reflow);
    ++liveResizeContentRefreshGeneration;
    finishLiveResize();
}

void AIResponseBubbleResizeCoordinator::finishLiveResize()
{
    isUserResizingWindow = false;
    if (applyMainContentFillMode) applyMainContentFillMode();
    finalizeLiveResizeFrame();
    resizeSessionInitialFrame.reset();
    if (emitConfigChangedEvent) emitConfigChangedEvent();
}

void AIResponseBubbleResizeCoordinator::finalizeLiveResizeFrame()
{
    Context c = context();
    if (!c.hasWindow || !needsFinalLayoutSync) return;
    if (refreshFinalizeMeasurements) refreshFinalizeMeasurements();
    QSizeF size = resolvedWindowSize ? resolvedWindowSize() : QSizeF(380, 116);
    // Read the frame after the measurements: they may have moved the window.
    const QRectF frame = context().windowFrame;
    using E = AIResponseBubbleResizeEdge;
    AIResponseBubbleResizeEdges edges = lastResizeEdges;
    bool sides = movesSideEdge(edges);
    double x = frame.x();
    if (c.isPosterMode && !sides && edges.testAnyFlags(E::top | E::bottom))
        x = frame.center().x() - size.width() / 2;
    else if (edges.testFlag(E::left) && !edges.testFlag(E::right))
        x = resizeRight(frame) - size.width();
    double y = frame.y();
    if (edges.testFlag(E::bottom) && !edges.testFlag(E::top)) y = resizeTop(frame) - size.height();
    QRectF target(x, y, size.width(), size.height());
    bool near = std::abs(target.x() - frame.x()) <= 1 && std::abs(target.y() - frame.y()) <= 1 &&
                std::abs(target.width() - frame.width()) <= 1 && std::abs(target.height() - frame.height()) <= 1;
    if (!near && setWindowFrame) setWindowFrame(target);
    resizeSessionInitialFrame.reset();
    needsFinalLayoutSync = false;
    lastResizeEdges = {};
}

void AIResponseBubbleResizeCoordinator::resetInteraction()
{
    ++liveResizeContentRefreshGeneration;
    pendingLiveResizeNeedsReflow = false;
    isLiveResizeContentRefreshScheduled = false;
    isUserResizingWindow = false;
    needsFinalLayoutSync = false;
    resizeSessionInitialFrame.reset();
    lastResizeEdges = {};
    pendingLiveResizeContentEdges = {};
    if (applyMainContentFillMode) applyMainContentFillMode();
}
