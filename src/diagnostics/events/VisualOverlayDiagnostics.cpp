#include "diagnostics/events/VisualOverlayDiagnostics.h"

#include <QStringList>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logRouting(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "AppRouting", std::nullopt, true);
}

QString sortedList(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(QLatin1Char(','));
}
}  // namespace

QString VisualOverlayDiagnostics::runtimeStateDescription(const QSet<QString>& candidateBundleIDs,
                                                          const QSet<QString>& runningCandidateBundleIDs)
{
    return QStringLiteral("candidates=[") + sortedList(candidateBundleIDs) + QStringLiteral("] running=[") +
           sortedList(runningCandidateBundleIDs) + QLatin1Char(']');
}

QString VisualOverlayDiagnostics::skipNoRunningCandidateMessage(const std::optional<QPointF>& point,
                                                                const QString& state)
{
    return QStringLiteral("VISUAL-OVERLAY skip=noRunningCandidate point=") + roundedPoint(point) + QLatin1Char(' ') +
           state;
}

QString VisualOverlayDiagnostics::windowListUnavailableMessage(const std::optional<QPointF>& point,
                                                               const QString& state)
{
    return QStringLiteral("VISUAL-OVERLAY result=windowListUnavailable point=") + roundedPoint(point) +
           QLatin1Char(' ') + state;
}

QString VisualOverlayDiagnostics::scanStartMessage(const std::optional<QPointF>& point, int windowCount,
                                                   const QString& state)
{
    return QStringLiteral("VISUAL-OVERLAY scanStart point=") + roundedPoint(point) + QStringLiteral(" windows=") +
           QString::number(windowCount) + QLatin1Char(' ') + state;
}

QString VisualOverlayDiagnostics::matchedMessage(const QString& ownerName, const QString& bundleID, qint64 layer,
                                                 const QRectF& bounds, bool isScreenCovering)
{
    return QStringLiteral("VISUAL-OVERLAY result=matched app=") + ownerName + QStringLiteral(" bundle=") + bundleID +
           QStringLiteral(" layer=") + QString::number(layer) + QStringLiteral(" bounds=") + roundedRect(bounds) +
           QStringLiteral(" screenCovering=") + boolText(isScreenCovering);
}

QString VisualOverlayDiagnostics::noneMessage(const std::optional<QPointF>& point, int windowCount, int loggedWindows,
                                              const QString& state)
{
    return QStringLiteral("VISUAL-OVERLAY result=none point=") + roundedPoint(point) + QStringLiteral(" windows=") +
           QString::number(windowCount) + QStringLiteral(" loggedWindows=") + QString::number(loggedWindows) +
           QLatin1Char(' ') + state;
}

void VisualOverlayDiagnostics::skipNoRunningCandidate(const std::optional<QPointF>& point, RuntimeStateText state)
{
    logRouting([=] { return skipNoRunningCandidateMessage(point, state ? state() : QString()); });
}

void VisualOverlayDiagnostics::windowListUnavailable(const std::optional<QPointF>& point, RuntimeStateText state)
{
    logRouting([=] { return windowListUnavailableMessage(point, state ? state() : QString()); });
}

void VisualOverlayDiagnostics::scanStart(const std::optional<QPointF>& point, int windowCount, RuntimeStateText state)
{
    logRouting([=] { return scanStartMessage(point, windowCount, state ? state() : QString()); });
}

void VisualOverlayDiagnostics::matched(const QString& ownerName, const QString& bundleID, qint64 layer,
                                       const QRectF& bounds, bool isScreenCovering)
{
    logRouting([=] { return matchedMessage(ownerName, bundleID, layer, bounds, isScreenCovering); });
}

void VisualOverlayDiagnostics::none(const std::optional<QPointF>& point, int windowCount, int loggedWindows,
                                    RuntimeStateText state)
{
    logRouting([=] { return noneMessage(point, windowCount, loggedWindows, state ? state() : QString()); });
}
