#include "diagnostics/events/StandardRouteDiagnostics.h"

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/RouteLogging.h"
#include "foundation/Scheduler.h"

using namespace DiagnosticFormat;

namespace {
using RouteLogging::logRoute;
using RouteLogging::logSelection;
QString ms(double earlier, double later)
{
    return QString::number(milliseconds(later - earlier));
}
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
}  // namespace

double StandardRouteDiagnostics::wallClockSeconds()
{
    return static_cast<double>(Scheduler::shared().now().toMSecsSinceEpoch()) / 1000.0;
}

int StandardRouteDiagnostics::duplicateThreshold(const QString& resolvedText)
{
    int pieces = 1;
    for (QChar c : resolvedText) {
        if (isNewline(c)) ++pieces;
    }
    return pieces * 50 + 80;
}

QString StandardRouteDiagnostics::debounceFiredMessage(bool fastPath, double routeStart, double now)
{
    return QStringLiteral("STANDARD debounce fired fastPath=") + boolText(fastPath) +
           QStringLiteral(" elapsedSinceCallbackMs=") + ms(routeStart, now);
}

QString StandardRouteDiagnostics::preliminaryFetchMessage(const FetchResult& result,
                                                          const std::optional<QString>& fetchedBundle,
                                                          double fetchStart, double routeStart, double now)
{
    return QStringLiteral("STANDARD preliminary fetch result=") + result.logDescription() +
           QStringLiteral(" fetchedBundle=") + optionalText(fetchedBundle) + QStringLiteral(" fetchMs=") +
           ms(fetchStart, now) + QStringLiteral(" totalMs=") + ms(routeStart, now);
}

QString StandardRouteDiagnostics::resolvedSelectionMessage(const FetchResult& preliminary, const TextContent& content,
                                                           double resolveStart, double routeStart, double now)
{
    return QStringLiteral("STANDARD resolved selection preliminary=") + preliminary.logDescription() +
           QLatin1Char(' ') + content.diagnosticDescription() + QStringLiteral(" resolveMs=") + ms(resolveStart, now) +
           QStringLiteral(" totalMs=") + ms(routeStart, now);
}

QString StandardRouteDiagnostics::duplicateMessage(double verticalDistance, double threshold)
{
    return QStringLiteral("STANDARD aborted reason=duplicate-selection-distance verticalDistance=") +
           truncated(verticalDistance) + QStringLiteral(" threshold=") + truncated(threshold);
}

void StandardRouteDiagnostics::debounceFired(bool fastPath, double routeStart, double now)
{
    logRoute([=] { return debounceFiredMessage(fastPath, routeStart, now); });
}

void StandardRouteDiagnostics::routedToOCRToolbarActions(const TextContent& content)
{
    logRoute(
        [=] { return QStringLiteral("STANDARD routed to OCR toolbar actions. ") + content.diagnosticDescription(); });
}

void StandardRouteDiagnostics::abortedWindowFrameChangedAfterDebounce(const QRectF& initial, const QRectF& current)
{
    logRoute([=] {
        return QStringLiteral("STANDARD aborted reason=window-frame-changed-after-debounce initial=") + rect(initial) +
               QStringLiteral(" current=") + rect(current);
    });
}

void StandardRouteDiagnostics::abortedSingleClick(int count)
{
    logRoute([=] { return QStringLiteral("STANDARD aborted reason=single-click count=") + QString::number(count); });
}

void StandardRouteDiagnostics::abortedGestureFirewall(const QString& bundle)
{
    logRoute([=] { return QStringLiteral("STANDARD aborted reason=gesture-firewall bundle=") + bundle; });
}

void StandardRouteDiagnostics::preliminaryFetch(const FetchResult& result, const std::optional<QString>& fetchedBundle,
                                                double fetchStart, double routeStart, double now)
{
    logSelection([=] { return preliminaryFetchMessage(result, fetchedBundle, fetchStart, routeStart, now); });
}

void StandardRouteDiagnostics::abortedRecheckRejected(const std::optional<QString>& fetchedBundle)
{
    logRoute([=] {
        return QStringLiteral("STANDARD aborted reason=recheck-rejected bundle=") + optionalText(fetchedBundle) +
               QStringLiteral(" byConfig=false byShortcut=false");
    });
}

void StandardRouteDiagnostics::resolutionReturnedNil(const FetchResult& preliminary, double resolveStart,
                                                     double routeStart, double now)
{
    logSelection([=] {
        return QStringLiteral("STANDARD selection resolution returned nil preliminary=") +
               preliminary.logDescription() + QStringLiteral(" resolveMs=") + ms(resolveStart, now) +
               QStringLiteral(" totalMs=") + ms(routeStart, now);
    });
}

void StandardRouteDiagnostics::resolvedSelection(const FetchResult& preliminary, const TextContent& content,
                                                 double resolveStart, double routeStart, double now)
{
    logSelection([=] { return resolvedSelectionMessage(preliminary, content, resolveStart, routeStart, now); });
}

void StandardRouteDiagnostics::abortedDuplicateSelectionDistance(double verticalDistance, double threshold)
{
    logRoute([=] { return duplicateMessage(verticalDistance, threshold); });
}

void StandardRouteDiagnostics::abortedNoTriggerableContent(const FetchResult& finalResult)
{
    logRoute([=] {
        return QStringLiteral("STANDARD aborted reason=no-triggerable-content final=") + finalResult.logDescription();
    });
}

void StandardRouteDiagnostics::finalContentReady(const TextContent& content, double routeStart)
{
    logSelection([=] {
        return QStringLiteral("STANDARD final content ready. ") + content.diagnosticDescription() +
               QStringLiteral(" totalMs=") + ms(routeStart, wallClockSeconds());
    });
}

void StandardRouteDiagnostics::abortedDoubleClickFilePath()
{
    logRoute([] { return QStringLiteral("STANDARD aborted reason=double-click-file-path"); });
}

void StandardRouteDiagnostics::abortedMenuBarClickFilePath()
{
    logRoute([] { return QStringLiteral("STANDARD aborted reason=menu-bar-click-file-path"); });
}

void StandardRouteDiagnostics::forwarding(double routeStart)
{
    logRoute([=] {
        return QStringLiteral("STANDARD forwarding target=direct totalMs=") + ms(routeStart, wallClockSeconds());
    });
}

void StandardRouteDiagnostics::toolbarShowRequested(double routeStart)
{
    logRoute([=] {
        return QStringLiteral("STANDARD toolbar show requested target=direct totalMs=") +
               ms(routeStart, wallClockSeconds());
    });
}
