#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "platform/WindowServer.h"
#include "platform/Workspace.h"

class AppConfigManager;
class VisualOverlayRuntimeState;

// The topmost overlay window of a running screen tool under a point: a press there belongs to the
// tool, not to the frontmost application.
class VisualApplicationResolver {
public:
    struct OverlayWindowCandidate {
        RunningApplication application;
        QString bundleID;
        QString ownerName;
        int layer = 0;
        QRectF bounds;  // display coordinates
        bool isScreenCovering = false;
    };

    static constexpr double minimumVisibleSide = 80;
    static constexpr double screenCoverageThreshold = 0.72;
    static constexpr double minimumVisibleAlpha = 0.01;

    // Without them, the shared store and state.
    explicit VisualApplicationResolver(AppConfigManager* configs = nullptr, VisualOverlayRuntimeState* state = nullptr);

    // The point in display coordinates (origin top left).
    std::optional<OverlayWindowCandidate> resolveOverlayCandidate(const QPointF& point) const;

    // Covers at least screenCoverageThreshold of one screen's area.
    static bool isScreenCovering(const QRectF& bounds, const QList<ScreenInfo>& screens);

private:
    AppConfigManager* m_configs;
    VisualOverlayRuntimeState* m_state;
};

// A screen point (origin bottom left of the main screen, y up) in display coordinates (origin top
// left, y down), by the screen that holds it, else the main screen; unchanged without screens.
QPointF convertToDisplayCoordinates(const QPointF& point, const QList<ScreenInfo>& screens);
QPointF convertToDisplayCoordinates(const QPointF& point);
