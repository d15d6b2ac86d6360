#pragma once

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The start and outcome of the check whether the pointer lies over a screen tool's overlay window.
// The runtime-state text is passed as a computation: the caller takes the state's lock inside it,
// and it runs only while a session is active, before the record is made.
class VisualOverlayDiagnostics {
public:
    using RuntimeStateText = std::function<QString()>;

    // "candidates=[a,b] running=[c]", both lists sorted.
    static QString runtimeStateDescription(const QSet<QString>& candidateBundleIDs,
                                           const QSet<QString>& runningCandidateBundleIDs);

    static void skipNoRunningCandidate(const std::optional<QPointF>& point, RuntimeStateText state);
    static void windowListUnavailable(const std::optional<QPointF>& point, RuntimeStateText state);
    static void scanStart(const std::optional<QPointF>& point, int windowCount, RuntimeStateText state);
    static void matched(const QString& ownerName, const QString& bundleID, qint64 layer, const QRectF& bounds,
                        bool isScreenCovering);
    static void none(const std::optional<QPointF>& point, int windowCount, int loggedWindows, RuntimeStateText state);

    static QString skipNoRunningCandidateMessage(const std::optional<QPointF>& point, const QString& state);
    static QString windowListUnavailableMessage(const std::optional<QPointF>& point, const QString& state);
    static QString scanStartMessage(const std::optional<QPointF>& point, int windowCount, const QString& state);
    static QString matchedMessage(const QString& ownerName, const QString& bundleID, qint64 layer, const QRectF& bounds,
                                  bool isScreenCovering);
    static QString noneMessage(const std::optional<QPointF>& point, int windowCount, int loggedWindows,
                               const QString& state);
};
