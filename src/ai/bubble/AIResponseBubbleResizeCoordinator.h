#pragma once

#include "ai/model/AIResponseBubbleResizeEdges.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Turns the user's drags of the bubble's edges into its lasting width and manual height, and
// settles the window when the drag ends. Frames are Cocoa screen rectangles. Main thread only.
class AIResponseBubbleResizeCoordinator {
public:
    struct Context {
        bool hasWindow = false;
        QRectF windowFrame;
        std::optional<double> visibleScreenWidth;  // of the window's (or the main) screen
        std::optional<double> visibleScreenHeight;
        bool isPosterMode = false;
        double configuredWidth = 380;
        double activeEffectiveWidth = 380;
        double baseWindowHeight = 116;
    };

    AIResponseBubbleResizeCoordinator();
    ~AIResponseBubbleResizeCoordinator();

    const bool prefersSystemNativeResize = true;
    std::function<Context()> contextProvider;
    std::function<double()> minimumInteractiveWindowHeight;
    std::function<void(double)> applyConfiguredWidth;
    std::function<void(std::optional<double>)> applyConfiguredHeight;
    std::function<void()> applyMainContentFillMode;
    std::function<void(bool reflow)> refreshResizeContent;
    std::function<void()> refreshFinalizeMeasurements;
    std::function<QSizeF()> resolvedWindowSize;
    std::function<void()> emitConfigChangedEvent;
    std::function<double(double height, double width, AIResponseBubbleResizeEdges edges)> resolvePosterWidthForResize;
    // Gives the window a frame (when the drag ends) and its maximum size (when it starts).
    std::function<void(const QRectF&)> setWindowFrame;
    std::function<void(QSizeF)> setWindowMaximumSize;

    static constexpr double liveResizeVerticalContentInterval = 1.0 / 60.0;
    static constexpr double liveResizeReflowContentInterval = 1.0 / 30.0;
    bool isUserResizingWindow = false;
    std::optional<double> manualWindowHeight;
    std::optional<QRectF> resizeDebugLastAppliedFrame;
    std::optional<QRectF> resizeSessionInitialFrame;
    bool needsFinalLayoutSync = false;
    AIResponseBubbleResizeEdges lastResizeEdges;
    AIResponseBubbleResizeEdges pendingLiveResizeContentEdges;
    bool pendingLiveResizeNeedsReflow = false;
    bool isLiveResizeContentRefreshScheduled = false;
    quint64 liveResizeContentRefreshGeneration = 0;

    void windowWillStartLiveResize();
    void windowDidResize();
    // The end of a drag: runs a waiting refresh at once, then settles the frame and tells the plug-in.
    void windowDidEndLiveResize();
    void scheduleLiveResizeContentRefresh(AIResponseBubbleResizeEdges edges, bool reflow);
    void finishLiveResize();
    void finalizeLiveResizeFrame();
    // Forgets a drag in progress (a new request or a close).
    void resetInteraction();
    double maximumWindowWidth() const;
    double maximumWindowHeight() const;
    double clampedSystemLiveResizeHeight(double proposed) const;

private:
    Context context() const { return contextProvider ? contextProvider() : Context{}; }
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
