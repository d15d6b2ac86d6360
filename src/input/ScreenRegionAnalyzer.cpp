#include "input/ScreenRegionAnalyzer.h"

#include "appconfig/AppConfigManager.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

QString toString(ScreenRegion region)
{
    switch (region) {
    case ScreenRegion::titleBar: return QStringLiteral("titleBar");
    case ScreenRegion::leftSidebar: return QStringLiteral("leftSidebar");
    case ScreenRegion::rightSidebar: return QStringLiteral("rightSidebar");
    case ScreenRegion::statusBar: return QStringLiteral("statusBar");
    case ScreenRegion::contentArea: return QStringLiteral("contentArea");
    case ScreenRegion::windowEdge: return QStringLiteral("windowEdge");
    case ScreenRegion::outsideFrontmostAppWindow: return QStringLiteral("outsideFrontmostAppWindow");
    case ScreenRegion::unknown: return QStringLiteral("unknown");
    }
    return QString();
}

namespace ScreenRegionAnalyzerDetail {
double defaultTitleBarHeight(const QString& bundleID)
{
    static const QStringList compactTitleBars{QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome"),
                                              QStringLiteral("company.thebrowser.Browser"),
                                              QStringLiteral("com.operasoftware.Opera")};
    if (compactTitleBars.contains(bundleID)) return 35;
    if (bundleID == QStringLiteral("com.tencent.xinWeChat")) return 60;
    return 45;
}
}  // namespace ScreenRegionAnalyzerDetail

AppConfigManager& ScreenRegionAnalyzer::configs() const
{
    return m_configs ? *m_configs : AppConfigManager::shared();
}

ScreenRegion ScreenRegionAnalyzer::regionInWindow(const QRectF& w, const QPointF& point, const QString& bundleID,
                                                  const AppRegionConfig& margins, double frameTitleBarHeight)
{
    // A title bar the window manager draws lies above the client: the band inside the client is
    // its content (a terminal's first lines).
    const double titleBar = frameTitleBarHeight > 0 ? frameTitleBarHeight
                            : margins.titleBarHeight && *margins.titleBarHeight > 0
                                ? *margins.titleBarHeight
                                : ScreenRegionAnalyzerDetail::defaultTitleBarHeight(bundleID);
    const double leftSidebar = margins.leftSidebarWidth.value_or(10);
    const double rightSidebar = margins.rightSidebarWidth.value_or(10);
    const double statusBar = margins.statusBarHeight.value_or(30);
    const double x = point.x() - w.left();
    const double y = point.y() - w.top();
    const double width = w.width();
    const double height = w.height();
    if (y < titleBar) {
        // Safari's tabs sit in the middle of its title bar area: text can be selected there.
        const bool safariMiddle =
            bundleID == QStringLiteral("com.apple.Safari") && x > width * 0.25 && x < width * 0.75;
        if (!safariMiddle) return ScreenRegion::titleBar;
    }
    if (x < leftSidebar) return ScreenRegion::leftSidebar;
    if (height - y < statusBar) return ScreenRegion::statusBar;
    if (width - x < rightSidebar) return ScreenRegion::rightSidebar;
    if (x < 8 || width - x < 8 || y < 8 || height - y < 8) return ScreenRegion::windowEdge;
    return ScreenRegion::contentArea;
}

ScreenRegion ScreenRegionAnalyzer::region(const std::optional<RunningApplication>& given, const QPointF& point) const
{
    const Platform& platform = Platform::current();
    std::optional<RunningApplication> application = given;
    if (!application && platform.workspace) application = platform.workspace->frontmostApplication();
    if (!application) return ScreenRegion::unknown;
    const QString name = application->localizedName.isEmpty() ? QStringLiteral("N/A") : application->localizedName;

    QList<WindowInfo> windows;
    if (platform.windowServer) windows = platform.windowServer->onScreenWindows().value_or(QList<WindowInfo>());
    const WindowInfo* match = nullptr;
    for (const WindowInfo& window : windows) {
        if (window.ownerPID < 0 || window.ownerName == QStringLiteral("BetterDisplay")) continue;
        if (!window.bounds.contains(point)) continue;
        if (window.ownerPID != application->processIdentifier && window.ownerName != name) continue;
        if (window.layer != WindowLevel::normal) continue;
        match = &window;
        break;
    }
    if (!match) return ScreenRegion::outsideFrontmostAppWindow;

    const QString bundleID = application->bundleIdentifier.value_or(QString());
    const std::optional<TriggerConfigurationResolution> resolution = configs().resolveTriggerConfiguration(bundleID);
    const AppRegionConfig margins = resolution ? resolution->config.regions : configs().globalConfig.regions;
    return regionInWindow(match->bounds, point, bundleID, margins, match->frameTitleBarHeight);
}
