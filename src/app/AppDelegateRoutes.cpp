// The standard toolbar route and the selection-trigger fast path of the application delegate.
#include "app/AppDelegate.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "app/model/StandardRouteRules.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfigManager.h"
#include "diagnostics/LogManager.h"
#include "input/EventMonitor.h"
#include "input/FallbackActor.h"
#include "input/TextFetcher.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/PreferencesManager.h"

#include <QPointer>

namespace {
const char* const routesStandardCategory = "StandardToolbarRoute";
const char* const routesSelectionCategory = "SelectionDiagnostic";
const char* const routesShortcutCategory = "ShortcutTrace";

template <typename F>
void routesLog(const char* category, F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), QAnyStringView(category), std::nullopt, true);
}

Instant routesUptime()
{
    return Scheduler::shared().uptime();
}

QString routesMillis(Instant since)
{
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(routesUptime() - since).count());
}

QString routesRect(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString routesBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString routesContentDescription(const std::optional<TextContent>& content)
{
    return content ? content->diagnosticDescription() : QStringLiteral("nil");
}

std::optional<RunningApplication> routesFrontmost()
{
    Workspace* workspace = Platform::current().workspace;
    return workspace ? workspace->frontmostApplication() : std::nullopt;
}

// The frame of the window a gesture began in. Not the frontmost window's: a press in an inactive
// window activates it while the gesture runs, which must not read as a move.
std::optional<QRectF> routesWindowFrameAt(const std::optional<QPointF>& point)
{
    WindowServer* windows = Platform::current().windowServer;
    if (AXManager::isSandboxed() || !windows || !point) return std::nullopt;
    const std::optional<WindowInfo> window = windows->windowAtPoint(*point);
    return window ? std::optional<QRectF>(window->bounds) : std::nullopt;
}

// Plain Command-C as a basic-panel shortcut: pressing it with a gesture is an ordinary copy.
const ShortcutRecord routesPlainCopy{8, 0x100000};
}  // namespace

std::function<std::optional<TextContent>(const SelectionGestureType&)>& AppDelegate::ocrResultWindowSelection()
{
    static std::function<std::optional<TextContent>(const SelectionGestureType&)> selection;
    return selection;
}

void AppDelegate::selectionGestureWillBegin()
{
    ++m_gestureGeneration;
    clearSelectionTriggerFastPath(QStringLiteral("new selection gesture began"));
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->hide();
    const InputMonitor* input = Platform::current().inputMonitor;
    m_gesturePressPoint = input ? std::optional<QPointF>(input->mouseLocation()) : std::nullopt;
    m_initialWindowFrameForGesture = routesWindowFrameAt(m_gesturePressPoint);
}

void AppDelegate::selectionGesture(const SelectionGestureType& gesture, const InputEvent& mouseUp)
{
    routesLog(routesStandardCategory,
              [&] { return QStringLiteral("STANDARD callback received gesture=") + gesture.description(); });
    // Without a toolbar nothing is read: a copy round trip would disturb the clipboard for nothing.
    if (!ToolbarPresenting::registered()) {
        routesLog(routesStandardCategory, [] { return QStringLiteral("STANDARD skipped reason=noToolbarPresenter"); });
        return;
    }
    showStandardToolbar(gesture, mouseUp);
}

void AppDelegate::showStandardToolbar(const SelectionGestureType& gesture, const InputEvent& mouseUp)
{
    const Instant routeStart = routesUptime();
    routesLog(routesStandardCategory,
              [&] { return QStringLiteral("STANDARD handling started gesture=") + gesture.description(); });
    if (!AXManager::isSandboxed() && m_initialWindowFrameForGesture) {
        const std::optional<QRectF> current = routesWindowFrameAt(m_gesturePressPoint);
        if (current && *current != *m_initialWindowFrameForGesture) {
            routesLog(routesStandardCategory, [&] {
                return QStringLiteral(
                           "STANDARD aborted reason=window-frame-changed-before-debounce initial=%1 current=%2")
                    .arg(routesRect(*m_initialWindowFrameForGesture), routesRect(*current));
            });
            return;
        }
    }
    const std::optional<SelectionTriggerShortcutFastPath> fastPath =
        consumeSelectionTriggerFastPath(gesture, QStringLiteral("standardToolbar"));
    const double delay = fastPath ? SelectionTriggerShortcutFastPath::settleDelay : selectionDebounceDelay;
    const bool bypass = fastPath && fastPath->allowsDisabledGestureStandardToolbarRoute;
    routesLog(routesStandardCategory, [&] {
        return QStringLiteral("STANDARD fastPath state used=%1 disabledGestureBypass=%2 debounceMs=%3")
            .arg(routesBool(fastPath.has_value()), routesBool(bypass), QString::number(qRound(delay * 1000)));
    });
    QPointer<AppDelegate> self(this);
    const QPointF mouseUpLocation = mouseUp.locationInWindow;
    // Scheduling drops the action still pending from an earlier gesture.
    m_selectionDebouncer.schedule(
        [self, gesture, mouseUpLocation, fastPath, routeStart] {
            if (!self) return;
            self->runStandardToolbarRoute(gesture, mouseUpLocation, fastPath, routeStart, self->m_gestureGeneration);
        },
        delay);
}

QCoro::Task<void> AppDelegate::runStandardToolbarRoute(SelectionGestureType gesture, QPointF mouseUp,
                                                       std::optional<SelectionTriggerShortcutFastPath> fastPath,
                                                       Instant routeStart, quint64 generation)
{
    QPointer<AppDelegate> self(this);
    routesLog(routesStandardCategory, [&] {
        return QStringLiteral("STANDARD debounce fired fastPath=%1 elapsedSinceCallbackMs=%2")
            .arg(routesBool(fastPath.has_value()), routesMillis(routeStart));
    });

    if (ocrResultWindowSelection())
        if (const std::optional<TextContent> ocr = ocrResultWindowSelection()(gesture)) {
            routesLog(routesStandardCategory, [&] {
                return QStringLiteral("STANDARD routed to OCR toolbar actions. ") + ocr->diagnosticDescription();
            });
            m_lastShownContext =
                SelectionContext{gesture, FetchResult::makeText(*ocr), ocr->bundleID, ocr->screenPosition};
            if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->show(*ocr, true);
            co_return;
        }

    if (!AXManager::isSandboxed() && m_initialWindowFrameForGesture) {
        const std::optional<QRectF> current = routesWindowFrameAt(m_gesturePressPoint);
        if (current && *current != *m_initialWindowFrameForGesture) {
            routesLog(routesStandardCategory, [&] {
                return QStringLiteral(
                           "STANDARD aborted reason=window-frame-changed-after-debounce initial=%1 current=%2")
                    .arg(routesRect(*m_initialWindowFrameForGesture), routesRect(*current));
            });
            co_return;
        }
    }
    if (gesture.isClick() && gesture.count < 2) {
        routesLog(routesStandardCategory,
                  [&] { return QStringLiteral("STANDARD aborted reason=single-click count=%1").arg(gesture.count); });
        co_return;
    }
    if (const std::optional<RunningApplication> front = routesFrontmost(); front && front->bundleIdentifier) {
        if (PreferencesManager::shared().isGestureConflictRuleEnabled(*front->bundleIdentifier) &&
            StandardRouteRules::isLargeDiagonalDrag(gesture)) {
            routesLog(routesStandardCategory, [&] {
                return QStringLiteral("STANDARD aborted reason=gesture-firewall bundle=") + *front->bundleIdentifier;
            });
            co_return;
        }
    }

    const Instant fetchStart = routesUptime();
    auto preliminaryRead =
        m_selectionReaders.preliminary ? m_selectionReaders.preliminary(gesture) : defaultPreliminaryRead(gesture);
    const auto [preliminary, fetchedBundle] = co_await preliminaryRead;
    if (!self) co_return;
    routesLog(routesSelectionCategory, [&] {
        return QStringLiteral("STANDARD preliminary fetch result=%1 fetchedBundle=%2 fetchMs=%3 totalMs=%4")
            .arg(preliminary.logDescription(), fetchedBundle.value_or(QStringLiteral("nil")), routesMillis(fetchStart),
                 routesMillis(routeStart));
    });

    const std::optional<TriggerConfigurationResolution> resolution =
        AppConfigManager::shared().resolveTriggerConfiguration(fetchedBundle);
    const bool allowed = resolution && !disablesAllSelectionTriggers(resolution->config) &&
                         isAllowedByBehavior(gesture, resolution->config);
    const bool bypass = fastPath && fastPath->allowsDisabledGestureStandardToolbarRoute;
    const bool goesOn = allowed || bypass;
    const QString reason = allowed  ? QStringLiteral("recheckPassedAfterSelectionFetch")
                           : bypass ? QStringLiteral("recheckBypassedForBasicPanelShortcut")
                                    : QStringLiteral("recheckRejectedAfterSelectionFetch");
    logTriggerRoutingContext(QStringLiteral("standardToolbar"), fetchedBundle, reason,
                             QStringLiteral("gesture=%1 shortcutFastPath=%2 disabledGestureBypass=%3")
                                 .arg(gesture.description(),
                                      fastPath ? fastPath->shortcut.displayString() : QStringLiteral("none"),
                                      routesBool(goesOn && bypass)));
    if (!goesOn) {
        routesLog(routesStandardCategory, [&] {
            return QStringLiteral("STANDARD aborted reason=recheck-rejected bundle=%1 byConfig=false byShortcut=false")
                .arg(fetchedBundle.value_or(QStringLiteral("nil")));
        });
        co_return;
    }

    SelectionContext context{gesture, preliminary, fetchedBundle, mouseUp};
    const Instant resolveStart = routesUptime();
    auto finalRead = resolveFinalSelection(preliminary, gesture);
    const std::optional<TextContent> finalContent = co_await finalRead;
    if (!self) co_return;
    if (finalContent) {
        context.fetchResult = FetchResult::makeText(*finalContent);
        routesLog(routesSelectionCategory, [&] {
            return QStringLiteral("STANDARD resolved selection preliminary=%1 %2 resolveMs=%3 totalMs=%4")
                .arg(preliminary.logDescription(), finalContent->diagnosticDescription(), routesMillis(resolveStart),
                     routesMillis(routeStart));
        });
    } else {
        routesLog(routesSelectionCategory, [&] {
            return QStringLiteral("STANDARD selection resolution returned nil preliminary=%1 resolveMs=%2 totalMs=%3")
                .arg(preliminary.logDescription(), routesMillis(resolveStart), routesMillis(routeStart));
        });
    }
    // A read can take long (a copy round trip): a gesture begun meanwhile owns the toolbar now.
    if (m_gestureGeneration != generation) {
        routesLog(routesStandardCategory, [] { return QStringLiteral("STANDARD dropped reason=newerGesture"); });
        co_return;
    }

    if (const auto repeat =
            StandardRouteRules::duplicateSelection(m_lastShownContext, finalContent, fetchedBundle, mouseUp)) {
        routesLog(routesStandardCategory, [&] {
            return QStringLiteral(
                       "STANDARD aborted reason=duplicate-selection-distance verticalDistance=%1 threshold=%2")
                .arg(qint64(repeat->verticalDistance))
                .arg(qint64(repeat->threshold));
        });
        co_return;
    }

    ToolbarPresenting* toolbar = ToolbarPresenting::registered();
    const FetchResult& result = context.fetchResult;
    if (!result.isText() || !result.content || !result.content->hasContent()) {
        routesLog(routesStandardCategory, [&] {
            return QStringLiteral("STANDARD aborted reason=no-triggerable-content final=") + result.logDescription();
        });
        m_lastShownContext.reset();
        if (toolbar) toolbar->hide();
        co_return;
    }
    const TextContent content = *result.content;
    routesLog(routesSelectionCategory, [&] {
        return QStringLiteral("STANDARD final content ready. %1 totalMs=%2")
            .arg(content.diagnosticDescription(), routesMillis(routeStart));
    });

    if (StandardRouteRules::namesNoFile(content) && StandardRouteRules::looksLikeAbsoluteFilePath(content.text) &&
        gesture.isClick()) {
        if (gesture.count == 2) {
            routesLog(routesStandardCategory,
                      [] { return QStringLiteral("STANDARD aborted reason=double-click-file-path"); });
            co_return;
        }
        if (preliminary.kind == FetchResult::Kind::menuBarActionAvailable) {
            routesLog(routesStandardCategory,
                      [] { return QStringLiteral("STANDARD aborted reason=menu-bar-click-file-path"); });
            co_return;
        }
    }

    m_lastShownContext = context;
    routesLog(routesStandardCategory,
              [&] { return QStringLiteral("STANDARD forwarding target=direct totalMs=") + routesMillis(routeStart); });
    if (!toolbar) {
        routesLog(routesStandardCategory, [] { return QStringLiteral("STANDARD skipped reason=noToolbarPresenter"); });
        co_return;
    }
    toolbar->show(content, true);
    routesLog(routesStandardCategory, [&] {
        return QStringLiteral("STANDARD toolbar show requested target=direct totalMs=") + routesMillis(routeStart);
    });
}

QCoro::Task<std::pair<FetchResult, std::optional<QString>>> AppDelegate::defaultPreliminaryRead(
    SelectionGestureType gesture)
{
    TextFetcher fetcher;
    auto read = fetcher.fetchCurrentSelection(gesture);
    co_return co_await read;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::readSelectionByCopy(SelectionGestureType gesture, bool useCommandC)
{
    if (m_selectionReaders.copy) {
        auto read = m_selectionReaders.copy(gesture, useCommandC);
        co_return co_await read;
    }
    // A terminal's selection counts only when it was taken at or after this gesture's press.
    const quint32 pressTime = m_eventMonitor ? m_eventMonitor->lastPressServerTime() : 0;
    auto read = FallbackActor::shared().readSelectionByCopy(gesture, useCommandC, pressTime);
    co_return co_await read;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::resolveFinalSelection(FetchResult preliminary,
                                                                           SelectionGestureType gesture)
{
    switch (preliminary.kind) {
    case FetchResult::Kind::text: {
        const std::optional<TextContent> accessible = preliminary.content;
        routesLog(routesSelectionCategory, [&] {
            return QStringLiteral("Preliminary AX text found; fetching pasteboard to classify final selection. ") +
                   routesContentDescription(accessible);
        });
        auto read = fetchPasteboardSelection(gesture);
        const std::optional<TextContent> copied = co_await read;
        if (copied && copied->hasContent()) {
            routesLog(routesSelectionCategory, [&] {
                return QStringLiteral("Using pasteboard content as final selection. preliminary=text copied=") +
                       copied->diagnosticDescription();
            });
            co_return copied;
        }
        routesLog(routesSelectionCategory, [&] {
            return QStringLiteral(
                       "Pasteboard final fetch returned no triggerable content; using preliminary AX text. ") +
                   routesContentDescription(accessible);
        });
        co_return accessible;
    }
    case FetchResult::Kind::menuBarActionAvailable: {
        routesLog(routesSelectionCategory, [] {
            return QStringLiteral("Preliminary result allows copy; fetching pasteboard for final classification.");
        });
        auto read = fetchPasteboardSelection(gesture);
        co_return co_await read;
    }
    case FetchResult::Kind::fileSelection:
    case FetchResult::Kind::commandCFallbackAvailable: {
        const bool files = preliminary.kind == FetchResult::Kind::fileSelection;
        routesLog(routesSelectionCategory, [files] {
            return files
                       ? QStringLiteral("Preliminary result is fileSelection; fetching pasteboard with Command-C.")
                       : QStringLiteral("Preliminary result requires Command-C fallback; fetching pasteboard for final "
                                        "classification.");
        });
        auto read = readSelectionByCopy(gesture, true);
        const std::optional<TextContent> copied = co_await read;
        routesLog(routesSelectionCategory, [&] {
            return (files ? QStringLiteral("Command-C fallback for fileSelection returned ")
                          : QStringLiteral("Command-C fallback returned ")) +
                   routesContentDescription(copied) + QLatin1Char('.');
        });
        co_return copied;
    }
    case FetchResult::Kind::noSelection: break;
    }
    routesLog(routesSelectionCategory,
              [] { return QStringLiteral("Preliminary result has no selection; no final classification."); });
    co_return std::nullopt;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::fetchPasteboardSelection(SelectionGestureType gesture)
{
    if (AXManager::isSandboxed()) {
        routesLog(routesSelectionCategory, [] {
            return QStringLiteral("Fetching pasteboard selection via Command-C because app is sandboxed.");
        });
        auto read = readSelectionByCopy(gesture, true);
        co_return co_await read;
    }
    auto menuRead = readSelectionByCopy(gesture, false);
    const std::optional<TextContent> viaMenu = co_await menuRead;
    if (viaMenu) {
        routesLog(routesSelectionCategory, [&] {
            return QStringLiteral("Fetched pasteboard selection via menu bar copy. ") +
                   viaMenu->diagnosticDescription();
        });
        co_return viaMenu;
    }
    auto keyRead = readSelectionByCopy(gesture, true);
    const std::optional<TextContent> viaKey = co_await keyRead;
    routesLog(routesSelectionCategory, [&] {
        return viaKey ? QStringLiteral("Fetched pasteboard selection via Command-C. ") + viaKey->diagnosticDescription()
                      : QStringLiteral("Command-C pasteboard fetch returned nil.");
    });
    co_return viaKey;
}

void AppDelegate::logTriggerRoutingContext(const QString& route, const std::optional<QString>& bundleID,
                                           const QString& reason, const QString& detail)
{
    routesLog(routesStandardCategory, [&] {
        const std::optional<TriggerConfigurationResolution> resolution =
            AppConfigManager::shared().resolveTriggerConfiguration(bundleID);
        const QString summary = resolution ? resolution->diagnosticDescription()
                                           : QStringLiteral("bundle=%1 origin=none quickTriggers=0 enhancedTiming=none")
                                                 .arg(bundleID.value_or(QStringLiteral("nil")));
        QString line = QStringLiteral("Trigger routing context route=%1 reason=%2 %3").arg(route, reason, summary);
        if (!detail.isEmpty()) line += QLatin1Char(' ') + detail;
        return line;
    });
}

void AppDelegate::armSelectionTriggerFastPath(const ShortcutRecord& shortcut, const SelectionGestureType& gesture)
{
    const Instant now = routesUptime();
    const std::optional<RunningApplication> front = routesFrontmost();
    const BasicPanelTriggerShortcutResolution resolution = AppConfigManager::shared().basicPanelTriggerResolution(
        front ? front->bundleIdentifier : std::nullopt, AccessibilityManager::shared().isTrusted());
    bool bypass = false;
    if (resolution.isEnhancedModeAvailable) {
        const ShortcutRecord& effective = resolution.effectiveShortcut;
        // A plain copy with a gesture is an ordinary copy, never a reason to ignore the rules.
        if (effective.matchesPhysicalInput(routesPlainCopy) && effective.tapCount == 1)
            bypass = false;
        else
            bypass = effective.matchesPhysicalInput(shortcut);
    }
    m_selectionTriggerShortcutFastPath = SelectionTriggerShortcutFastPath{now, shortcut, gesture, bypass};
    routesLog(routesShortcutCategory, [&] {
        return QStringLiteral("Selection trigger shortcut fast path armed timeoutMs=2000 settleDelayMs=25 shortcut=%1 "
                              "disabledGestureBypass=%2 gesture=%3")
            .arg(shortcut.displayString(), routesBool(bypass), gesture.description());
    });
}

std::optional<SelectionTriggerShortcutFastPath> AppDelegate::consumeSelectionTriggerFastPath(
    const SelectionGestureType& gesture, const QString& route)
{
    if (!m_selectionTriggerShortcutFastPath) return std::nullopt;
    const SelectionTriggerShortcutFastPath fastPath = *std::exchange(m_selectionTriggerShortcutFastPath, std::nullopt);
    const Instant now = routesUptime();
    if (fastPath.isExpired(now)) {
        routesLog(routesShortcutCategory, [&] {
            return QStringLiteral(
                       "Selection trigger shortcut fast path expired before route=%1 shortcut=%2 ageMs=%3 gesture=%4.")
                .arg(route, fastPath.shortcut.displayString(), QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(now - fastPath.armedAt).count()),
                     gesture.description());
        });
        return std::nullopt;
    }
    routesLog(routesShortcutCategory, [&] {
        return QStringLiteral(
                   "Selection trigger shortcut fast path consumed route=%1 settleDelayMs=25 respectsToolbarDelay=true "
                   "shortcut=%2 disabledGestureBypass=%3 gesture=%4")
            .arg(route, fastPath.shortcut.displayString(),
                 routesBool(fastPath.allowsDisabledGestureStandardToolbarRoute), gesture.description());
    });
    return fastPath;
}

void AppDelegate::clearSelectionTriggerFastPath(const QString& reason)
{
    if (!m_selectionTriggerShortcutFastPath) return;
    m_selectionTriggerShortcutFastPath.reset();
    routesLog(routesShortcutCategory,
              [&] { return QStringLiteral("Selection trigger shortcut fast path cleared. Reason: ") + reason; });
}

void AppDelegate::captureShortcutSelectionGesture(const SelectionGestureType& gesture)
{
    const std::optional<RunningApplication> front = routesFrontmost();
    m_shortcutSelectionGestureCapture = ShortcutSelectionGestureCapture{
        gesture, routesUptime(), front ? front->bundleIdentifier : std::nullopt, gesture.anchorPoint()};
}

std::optional<ShortcutSelectionGestureCapture> AppDelegate::recentShortcutSelectionGesture()
{
    if (!m_shortcutSelectionGestureCapture) return std::nullopt;
    if (m_shortcutSelectionGestureCapture->isFresh(routesUptime())) return m_shortcutSelectionGestureCapture;
    m_shortcutSelectionGestureCapture.reset();
    return std::nullopt;
}
