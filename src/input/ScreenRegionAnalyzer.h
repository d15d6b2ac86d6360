#pragma once

#include <QPointF>

#include <optional>

#include "input/ScreenRegion.h"
#include "platform/Workspace.h"

class AppConfigManager;
struct AppRegionConfig;

// The region of a point in the application's frontmost window under it, from the window list and
// the application's region margins. Points are display coordinates (origin top left).
class ScreenRegionAnalyzer {
public:
    // Without a store, the shared one.
    explicit ScreenRegionAnalyzer(AppConfigManager* configs = nullptr) : m_configs(configs) {}

    // The application given, else the frontmost one.
    ScreenRegion region(const std::optional<RunningApplication>& application, const QPointF& point) const;
    // The classification inside one window's bounds, with the margins of that application. The
    // title-bar band applies where the title bar lies inside the client window; a title bar of the
    // window manager (`frameTitleBarHeight` > 0, at the top of the bounds) is the band itself.
    static ScreenRegion regionInWindow(const QRectF& window, const QPointF& point, const QString& bundleID,
                                       const AppRegionConfig& margins, double frameTitleBarHeight = 0);

private:
    AppConfigManager& configs() const;
    AppConfigManager* m_configs;
};
