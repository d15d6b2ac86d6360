#pragma once

#include <QRectF>
#include <QString>

#include <optional>

#include "input/model/FetchResult.h"
#include "input/model/TextContent.h"

// The decisions the standard toolbar route takes after its debounce. Times are wall-clock
// seconds (wallClockSeconds()); durations print as truncated milliseconds.
class StandardRouteDiagnostics {
public:
    // The scheduler's wall clock in seconds.
    static double wallClockSeconds();
    // Pieces of the text split at every newline character, × 50 + 80.
    static int duplicateThreshold(const QString& resolvedText);

    static void debounceFired(bool fastPath, double routeStart, double now);
    static void routedToOCRToolbarActions(const TextContent& content);
    static void abortedWindowFrameChangedAfterDebounce(const QRectF& initial, const QRectF& current);
    static void abortedSingleClick(int count);
    static void abortedGestureFirewall(const QString& bundle);
    static void preliminaryFetch(const FetchResult& result, const std::optional<QString>& fetchedBundle,
                                 double fetchStart, double routeStart, double now);
    static void abortedRecheckRejected(const std::optional<QString>& fetchedBundle);
    static void resolutionReturnedNil(const FetchResult& preliminary, double resolveStart, double routeStart,
                                      double now);
    static void resolvedSelection(const FetchResult& preliminary, const TextContent& content, double resolveStart,
                                  double routeStart, double now);
    static void abortedDuplicateSelectionDistance(double verticalDistance, double threshold);
    static void abortedNoTriggerableContent(const FetchResult& finalResult);
    // These three read the clock themselves, only while a session is active.
    static void finalContentReady(const TextContent& content, double routeStart);
    static void abortedDoubleClickFilePath();
    static void abortedMenuBarClickFilePath();
    static void forwarding(double routeStart);
    static void toolbarShowRequested(double routeStart);

    static QString debounceFiredMessage(bool fastPath, double routeStart, double now);
    static QString preliminaryFetchMessage(const FetchResult& result, const std::optional<QString>& fetchedBundle,
                                           double fetchStart, double routeStart, double now);
    static QString resolvedSelectionMessage(const FetchResult& preliminary, const TextContent& content,
                                            double resolveStart, double routeStart, double now);
    static QString duplicateMessage(double verticalDistance, double threshold);
};
