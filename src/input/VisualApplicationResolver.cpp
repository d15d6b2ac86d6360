#include "input/VisualApplicationResolver.h"

#include <QCoreApplication>

#include "appconfig/AppConfigManager.h"
#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/VisualOverlayDiagnostics.h"
#include "input/VisualOverlayRuntimeState.h"
#include "platform/Platform.h"

namespace VisualApplicationResolverDetail {

QString rectText(const QRectF& r)
{
    auto n = [](double v) { return QString::number(qint64(std::llround(v))); };
    return QStringLiteral("(") + n(r.x()) + QLatin1Char(',') + n(r.y()) + QLatin1Char(',') + n(r.width()) +
           QLatin1Char(',') + n(r.height()) + QLatin1Char(')');
}

QString boolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

bool mentionsCapture(const QString& text)
{
    return text.contains(QStringLiteral("capture"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("screenshot"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("snip"), Qt::CaseInsensitive);
}

}  // namespace VisualApplicationResolverDetail

QPointF convertToDisplayCoordinates(const QPointF& point, const QList<ScreenInfo>& screens)
{
    if (screens.isEmpty()) return point;
    const ScreenInfo* screen = &screens.first();
    for (const ScreenInfo& s : screens) {
        if (s.frame.contains(point)) {
            screen = &s;
            break;
        }
    }
    const QRectF& f = screen->frame;
    const QRectF& d = screen->displayBounds;
    if (d.isValid() && !d.isEmpty())
        return QPointF(point.x() - f.left() + d.left(), d.top() + f.height() - (point.y() - f.top()));
    return QPointF(point.x(), f.bottom() - (point.y() - f.top()));
}

QPointF convertToDisplayCoordinates(const QPointF& point)
{
    WindowServer* ws = Platform::current().windowServer;
    return ws ? convertToDisplayCoordinates(point, ws->screens()) : point;
}

bool VisualApplicationResolver::isScreenCovering(const QRectF& bounds, const QList<ScreenInfo>& screens)
{
    for (const ScreenInfo& screen : screens) {
        const QRectF area =
            screen.displayBounds.isValid() && !screen.displayBounds.isEmpty() ? screen.displayBounds : screen.frame;
        const QRectF common = bounds.intersected(area);
        const double screenArea = area.width() * area.height();
        if (common.isEmpty() || screenArea <= 0) continue;
        if (common.width() * common.height() / screenArea >= screenCoverageThreshold) return true;
    }
    return false;
}

VisualApplicationResolver::VisualApplicationResolver(AppConfigManager* configs, VisualOverlayRuntimeState* state)
    : m_configs(configs), m_state(state)
{}

std::optional<VisualApplicationResolver::OverlayWindowCandidate> VisualApplicationResolver::resolveOverlayCandidate(
    const QPointF& point) const
{
    using namespace VisualApplicationResolverDetail;
    AppConfigManager& configs = m_configs ? *m_configs : AppConfigManager::shared();
    VisualOverlayRuntimeState& state = m_state ? *m_state : VisualOverlayRuntimeState::shared();
    const Platform& platform = Platform::current();
    auto stateText = [&state] { return state.diagnosticDescription(); };

    const std::optional<QList<WindowInfo>> windows =
        platform.windowServer ? platform.windowServer->onScreenWindows() : std::nullopt;
    if (!windows) {
        VisualOverlayDiagnostics::windowListUnavailable(point, stateText);
        return std::nullopt;
    }
    VisualOverlayDiagnostics::scanStart(point, int(windows->size()), stateText);
    const QList<ScreenInfo> screens = platform.windowServer->screens();
    const qint32 ownPID = qint32(QCoreApplication::applicationPid());
    std::optional<QString> ownBundleID;
    if (platform.workspace)
        if (auto own = platform.workspace->runningApplication(ownPID)) ownBundleID = own->bundleIdentifier;

    int logged = 0;
    for (const WindowInfo& window : *windows) {
        std::optional<RunningApplication> application;
        if (window.ownerPID >= 0 && platform.workspace)
            application = platform.workspace->runningApplication(window.ownerPID);
        const std::optional<QString> bundleID = application ? application->bundleIdentifier : std::nullopt;
        const bool contains = window.bounds.contains(point);
        const bool largeEnough =
            window.bounds.width() >= minimumVisibleSide && window.bounds.height() >= minimumVisibleSide;
        const bool covering = isScreenCovering(window.bounds, screens);
        const bool highConfidence =
            window.layer >= WindowLevel::screenSaver || (covering && window.layer >= WindowLevel::popUpMenu);
        const bool runningCandidate = bundleID && state.isRunningCandidate(*bundleID);
        const bool routeAllowed = bundleID && configs.isVisualOverlayDefaultRuleApp(*bundleID);
        const QString ownerName = !window.ownerName.isEmpty()                            ? window.ownerName
                                  : application && !application->localizedName.isEmpty() ? application->localizedName
                                                                                         : bundleID.value_or(QString());

        // Diagnostics of the first twelve windows that have something to do with the question.
        if (logged < 12 && window.ownerPID >= 0) {
            const QString diagnosticOwner = !ownerName.isEmpty() ? ownerName : QStringLiteral("nil");
            if (contains || runningCandidate || routeAllowed || highConfidence || covering ||
                mentionsCapture(diagnosticOwner) || mentionsCapture(bundleID.value_or(QString()))) {
                ++logged;
                LogManager::logDiagnostic(
                    [&] {
                        return QStringLiteral("VISUAL-OVERLAY window owner=") + diagnosticOwner +
                               QStringLiteral(" bundle=") + bundleID.value_or(QStringLiteral("nil")) +
                               QStringLiteral(" pid=") + QString::number(window.ownerPID) + QStringLiteral(" layer=") +
                               QString::number(window.layer) + QStringLiteral(" bounds=") + rectText(window.bounds) +
                               QStringLiteral(" alpha=") + QString::asprintf("%.3f", window.alpha) +
                               QStringLiteral(" containsPoint=") + boolText(contains) +
                               QStringLiteral(" largeEnough=") + boolText(largeEnough) +
                               QStringLiteral(" screenCovering=") + boolText(covering) +
                               QStringLiteral(" highConfidence=") + boolText(highConfidence) +
                               QStringLiteral(" runningCandidate=") + boolText(runningCandidate) +
                               QStringLiteral(" routeAllowed=") + boolText(routeAllowed);
                    },
                    "AppRouting", std::nullopt, true);
            }
        }

        if (window.ownerPID < 0 || window.ownerPID == ownPID) continue;
        if (!largeEnough || window.alpha <= minimumVisibleAlpha) continue;
        if (!bundleID || bundleID == ownBundleID) continue;
        if (!runningCandidate || !routeAllowed || !contains || !highConfidence) continue;
        OverlayWindowCandidate candidate{*application, *bundleID, ownerName, window.layer, window.bounds, covering};
        VisualOverlayDiagnostics::matched(candidate.ownerName, candidate.bundleID, candidate.layer, candidate.bounds,
                                          candidate.isScreenCovering);
        return candidate;
    }
    VisualOverlayDiagnostics::none(point, int(windows->size()), logged, stateText);
    return std::nullopt;
}
