// Quick triggers of the application delegate: gesture and shortcut triggers that run one target,
// the quick-paste click and the direct combined-paste shortcut.
#include "app/AppDelegate.h"

#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/ClipboardTriggerContent.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/SyntheticEditGuard.h"
#include "actions/ActionContentKinds.h"
#include "actions/ActionContext.h"
#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "actions/SendKeyboardShortcutAction.h"
#include "app/model/StandardRouteRules.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/TriggerShortcutResolutions.h"
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/model/CombinedPasteActionFilters.h"
#include "diagnostics/LogManager.h"
#include "input/QuickPasteToolbarFallbackRoute.h"
#include "platform/InputMonitor.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>

namespace {
const char* const quickTriggersSelectionCategory = "SelectionDiagnostic";
const QString quickTriggersRelayID = QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut");
constexpr quint32 quickTriggersEventPauseMicroseconds = 1000;
constexpr quint32 quickTriggersRepeatPauseMicroseconds = 10000;

template <typename F>
void quickTriggersLog(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), QAnyStringView(quickTriggersSelectionCategory), std::nullopt,
                              true);
}

QString quickTriggersKindLabel(QuickTriggerTargetKind kind)
{
    switch (kind) {
    case QuickTriggerTargetKind::quivyx: return QStringLiteral("Quivyx");
    case QuickTriggerTargetKind::builtInAction: return AppDelegate::tr("Built-in", "Quick Trigger");
    case QuickTriggerTargetKind::plugin: return QStringLiteral("QuivyxX");
    }
    return {};
}

QString quickTriggersDetail(const QuickTriggerConfig& trigger)
{
    return QStringLiteral("trigger=%1 targetKind=%2").arg(trigger.id, quickTriggersKindLabel(trigger.targetKind));
}

bool quickTriggersIsRelay(const QuickTriggerConfig& trigger)
{
    return trigger.targetKind == QuickTriggerTargetKind::builtInAction &&
           (trigger.extensionID == quickTriggersRelayID ||
            trigger.extensionID.startsWith(quickTriggersRelayID + QLatin1Char('.')));
}

QPointF quickTriggersMouse()
{
    const InputMonitor* input = Platform::current().inputMonitor;
    return input ? input->mouseLocation() : QPointF();
}

std::optional<RunningApplication> quickTriggersFrontmost()
{
    Workspace* workspace = Platform::current().workspace;
    return workspace ? workspace->frontmostApplication() : std::nullopt;
}

std::optional<QString> quickTriggersFrontmostBundle()
{
    const std::optional<RunningApplication> front = quickTriggersFrontmost();
    return front ? front->bundleIdentifier : std::nullopt;
}

// A copy that names files is a selection even without text.
bool quickTriggersNamesFiles(const TextContent& content)
{
    return !StandardRouteRules::namesNoFile(content);
}

ActionContext quickTriggersContext(const TextContent& content)
{
    ActionContext context;
    context.selectedText = content.text;
    context.selectedTextRole = content.textRole;
    context.selectedFileURLs = content.selectedFileURLs;
    context.selectedRemoteFileURLs = content.selectedRemoteFileURLs;
    context.sourceAppBundleID = content.bundleID;
    context.screenPosition = content.screenPosition;
    context.canCut = content.canCut;
    context.canPaste = content.canPaste;
    context.selectionSource = content.source;
    return context;
}

bool quickTriggersAccepts(const QuivyxAction& action, const TextContent& content)
{
    const PluginExtensionKinds contentKinds = supportedExtensionKinds(content);
    const PluginExtensionKinds actionKinds = supportedExtensionKinds(action);
    return contentKinds.isEmpty() || actionKinds.isEmpty() || contentKinds.intersects(actionKinds);
}
}  // namespace

void AppDelegate::beep()
{
    if (m_quickTriggerServices.beep) {
        m_quickTriggerServices.beep();
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void AppDelegate::handleGestureQuickTrigger(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture)
{
    // The standard route of the same gesture does not run.
    m_selectionDebouncer.cancel();
    if (performEditAction(trigger, gesture)) return;
    const bool fastPath = consumeSelectionTriggerFastPath(gesture, QStringLiteral("quickTrigger")).has_value();
    const double delay = fastPath ? SelectionTriggerShortcutFastPath::settleDelay : quickTriggerDebounceDelay;
    QPointer<AppDelegate> self(this);
    m_quickTriggerDebouncer.schedule(
        [self, trigger, gesture] {
            if (self) self->runGestureQuickTrigger(trigger, gesture);
        },
        delay);
}

QCoro::Task<void> AppDelegate::runGestureQuickTrigger(QuickTriggerConfig trigger, SelectionGestureType gesture)
{
    QPointer<AppDelegate> self(this);
    std::optional<TextContent> content;
    QString reason;
    if (quickTriggersIsRelay(trigger)) {
        content = shortcutPasteboardContent(quickTriggersMouse());
        reason = QStringLiteral("quickTriggerShortcutAction");
    } else {
        auto read = resolveQuickTriggerSelection(gesture);
        content = co_await read;
        if (!self) co_return;
        reason = QStringLiteral("resolvedQuickTriggerContent");
    }
    if (!content) co_return;
    logTriggerRoutingContext(QStringLiteral("quickTrigger"), content->bundleID, reason, quickTriggersDetail(trigger));
    auto run = performQuickTrigger(trigger, *content, gesture);
    co_await run;
}

bool AppDelegate::performEditAction(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture)
{
    Q_UNUSED(gesture);
    if (trigger.targetKind != QuickTriggerTargetKind::builtInAction || trigger.shortcut) return false;
    const QString& id = trigger.extensionID;
    const bool copy = id == QLatin1String("com.Quivyx.actions.copy");
    const bool cut = id == QLatin1String("com.Quivyx.actions.cut");
    const bool paste = id == QLatin1String("com.Quivyx.actions.paste");
    if (!copy && !cut && !paste) return false;
    // A disabled action still consumes its gesture.
    if (!PreferencesManager::shared().isActionEnabled(id)) return true;
    QPointer<AppDelegate> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, copy, paste] {
            if (!self) return;
            self->cancelPendingClipboardTrigger();
            if (paste) {
                if (postInjectedKeyStroke(9, 0x100000) == PostResult::refusedTerminal)
                    SyntheticEditGuard::showRefusal();
                return;
            }
            // Our own copy must not come back as a copy trigger.
            ClipboardMonitorSuppression::shared().beginTimedSuppression(
                copy ? QStringLiteral("selfInitiatedNativeCopyAction") : QStringLiteral("selfInitiatedNativeCutAction"),
                true, 0.45);
            postInjectedKeyStroke(copy ? 8 : 7, 0x100000);
        },
        Qt::QueuedConnection);
    return true;
}

QCoro::Task<std::optional<TextContent>> AppDelegate::resolveQuickTriggerSelection(SelectionGestureType gesture)
{
    QPointer<AppDelegate> self(this);
    auto preliminaryRead =
        m_selectionReaders.preliminary ? m_selectionReaders.preliminary(gesture) : defaultPreliminaryRead(gesture);
    const auto fetched = co_await preliminaryRead;
    if (!self) co_return std::nullopt;
    const FetchResult& preliminary = fetched.first;
    quickTriggersLog([&] {
        return QStringLiteral("Quick trigger resolving selection. preliminary=") + preliminary.logDescription();
    });
    auto finalRead = resolveFinalSelection(preliminary, gesture);
    const std::optional<TextContent> content = co_await finalRead;
    if (!self) co_return std::nullopt;
    if (!content || !content->hasContent()) {
        quickTriggersLog([&] {
            return QStringLiteral("Quick trigger aborted reason=no-triggerable-content preliminary=") +
                   preliminary.logDescription();
        });
        co_return std::nullopt;
    }
    quickTriggersLog([&] {
        return QStringLiteral("Quick trigger resolved selection. preliminary=%1 %2")
            .arg(preliminary.logDescription(), content->diagnosticDescription());
    });
    if (StandardRouteRules::namesNoFile(*content) && StandardRouteRules::looksLikeAbsoluteFilePath(content->text) &&
        gesture.isClick()) {
        if (gesture.count == 2) co_return std::nullopt;
        if (preliminary.kind == FetchResult::Kind::menuBarActionAvailable) co_return std::nullopt;
    }
    co_return content;
}

QCoro::Task<void> AppDelegate::performQuickTrigger(QuickTriggerConfig trigger, TextContent content,
                                                   SelectionGestureType gesture)
{
    QPointer<AppDelegate> self(this);
    if (trigger.targetKind == QuickTriggerTargetKind::quivyx) {
        m_lastShownContext =
            SelectionContext{gesture, FetchResult::makeText(content), content.bundleID, content.screenPosition};
        showToolbarFor(content, QStringLiteral("QUICKTRIGGER"));
        co_return;
    }
    ActionEngine& engine = ActionEngine::shared();
    const QList<QuivyxActionPtr> actions = engine.allActionsInOrder();
    QuivyxActionPtr action;
    if (trigger.targetKind == QuickTriggerTargetKind::builtInAction) {
        for (const QuivyxActionPtr& candidate : actions)
            if (candidate && !candidate->plugin() && candidate->identifier() == trigger.extensionID) {
                action = candidate;
                break;
            }
    } else {
        if (PreferencesManager::shared().disabledPlugins().contains(trigger.extensionID)) co_return;
        // The plug-in's first action in the engine's order is its primary one.
        for (const QuivyxActionPtr& candidate : actions)
            if (candidate && candidate->plugin() && candidate->plugin()->id() == trigger.extensionID) {
                action = candidate;
                break;
            }
    }
    if (!action) co_return;
    if (!quickTriggersAccepts(*action, content) || !PreferencesManager::shared().isActionEnabled(action->identifier()))
        co_return;
    auto availability = action->isAvailable(quickTriggersContext(content));
    const ActionAvailability available = co_await availability;
    if (!self || !available.isAvailable) co_return;
    auto perform = engine.perform(action->identifier(), content, std::nullopt, false);
    co_await perform;
}

void AppDelegate::handlePureQuickTriggerShortcut(const ShortcutRecord& shortcut)
{
    m_selectionDebouncer.cancel();
    QPointer<AppDelegate> self(this);
    m_quickTriggerDebouncer.schedule([self, shortcut] {
        if (self) self->runPureQuickTrigger(shortcut);
    });
}

QCoro::Task<void> AppDelegate::runPureQuickTrigger(ShortcutRecord shortcut)
{
    QPointer<AppDelegate> self(this);
    const std::optional<QuickTriggerConfig> trigger = resolvePureQuickTrigger(shortcut);
    if (!trigger) co_return;
    cancelPendingClipboardTrigger();
    std::optional<TextContent> content;
    QString reason;
    if (quickTriggersIsRelay(*trigger)) {
        content = shortcutPasteboardContent(quickTriggersMouse());
        reason = QStringLiteral("pureQuickTriggerShortcutAction");
    } else {
        const QPointF mouse = quickTriggersMouse();
        auto read = readSelectionByCopy(SelectionGestureType::click(1, mouse), true);
        content = co_await read;
        if (!self) co_return;
        if (!content) {
            Pasteboard* pasteboard = Platform::current().pasteboard;
            if (!pasteboard || !ClipboardTriggerContent::fromPasteboard(*pasteboard)) co_return;
            content = shortcutPasteboardContent(mouse);
        }
        reason = QStringLiteral("resolvedPureQuickTriggerContent");
    }
    const SelectionGestureType gesture =
        SelectionGestureType::click(1, content->screenPosition.value_or(quickTriggersMouse()));
    logTriggerRoutingContext(QStringLiteral("quickTriggerShortcut"), content->bundleID, reason,
                             quickTriggersDetail(*trigger));
    auto run = performQuickTrigger(*trigger, *content, gesture);
    co_await run;
}

std::optional<QuickTriggerConfig> AppDelegate::resolvePureQuickTrigger(const ShortcutRecord& shortcut)
{
    AppConfigManager& manager = AppConfigManager::shared();
    std::optional<AppConfig> config;
    const std::optional<QString> bundle = quickTriggersFrontmostBundle();
    if (bundle && !bundle->isEmpty())
        if (const auto resolution = manager.resolveTriggerConfiguration(bundle)) config = resolution->config;
    if (!config) config = manager.globalConfig;
    if (config->behavior.isQuickTriggersDisabled.value_or(false)) return std::nullopt;
    QList<QuickTriggerConfig> candidates;
    for (const QuickTriggerConfig& trigger : config->quickTriggers)
        if (trigger.isEnabled && trigger.gestures.isEmpty() && trigger.shortcut &&
            trigger.shortcut->matchesPhysicalInput(shortcut))
            candidates.append(trigger);
    sortQuickTriggersByCreatedAt(candidates);
    if (candidates.isEmpty()) return std::nullopt;
    return candidates.first();
}

void AppDelegate::startQuickPasteToolbarTrigger(const SelectionGestureType& gesture,
                                                const std::optional<QuickPasteToolbarFallbackRoute>& fallback)
{
    if (gesture.isDrag()) return;
    // A newer click ends the running task at its next check.
    const quint64 generation = ++m_quickPasteToolbarGeneration;
    runQuickPasteToolbarTrigger(gesture, quickTriggersFrontmostBundle(), fallback, generation);
}

QCoro::Task<void> AppDelegate::runQuickPasteToolbarTrigger(SelectionGestureType gesture,
                                                           std::optional<QString> bundleID,
                                                           std::optional<QuickPasteToolbarFallbackRoute> fallback,
                                                           quint64 generation)
{
    QPointer<AppDelegate> self(this);
    auto emptiness = isSelectionEmptyAtGesture(gesture);
    const bool empty = co_await emptiness;
    if (!self || m_quickPasteToolbarGeneration != generation) co_return;
    if (!empty) {
        routeQuickPasteToolbarTrigger(fallback, gesture);
        co_return;
    }
    const QuickPasteTriggerResolution resolution = AppConfigManager::shared().quickPasteTriggerResolution(bundleID);
    performQuickPasteAction(resolution, bundleID, gesture.anchorPoint());
}

QCoro::Task<bool> AppDelegate::isSelectionEmptyAtGesture(SelectionGestureType gesture)
{
    auto read = readSelectionByCopy(gesture, true);
    const std::optional<TextContent> copied = co_await read;
    if (!copied) co_return true;
    if (quickTriggersNamesFiles(*copied)) co_return false;
    co_return copied->text.trimmed().isEmpty();
}

void AppDelegate::performQuickPasteAction(const QuickPasteTriggerResolution& resolution,
                                          const std::optional<QString>& bundleID, QPointF location)
{
    switch (resolution.actionKind) {
    case QuickPasteTriggerActionKind::none: return;
    case QuickPasteTriggerActionKind::quickPasteActions:
        cancelPendingClipboardTrigger();
        if (ToolbarPresenting* toolbar = ToolbarPresenting::registered())
            toolbar->showQuickPasteActions(location, bundleID);
        return;
    case QuickPasteTriggerActionKind::openQuivyxClipboard:
        cancelPendingClipboardTrigger();
        showClipboardHistoryWindow();
        return;
    case QuickPasteTriggerActionKind::launchApplication: {
        const QString id = resolution.applicationBundleID.value_or(QString()).trimmed();
        if (id.isEmpty()) return;
        cancelPendingClipboardTrigger();
        launchOrActivateApplication(id);
        return;
    }
    case QuickPasteTriggerActionKind::sendShortcut:
        if (!resolution.customShortcut) return;
        cancelPendingClipboardTrigger();
        sendQuickPasteShortcut(*resolution.customShortcut);
        return;
    }
}

void AppDelegate::sendQuickPasteShortcut(const ShortcutRecord& shortcut)
{
    const int repeats = std::clamp(shortcut.tapCount, 1, 2);
    const quint64 flags = shortcut.modifierFlags & InjectedShortcutEventLedger::modifierMask;
    const auto sequence = KeyboardShortcutRelayKeyEvent::modifierOnlySequence(shortcut.keyCode, shortcut.modifierFlags,
                                                                              shortcut.modifierKeyCodes);
    QList<KeyEventSpec> events;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        if (sequence) {
            for (const KeyboardShortcutRelayKeyEvent& event : *sequence)
                events << KeyEventSpec{event.keyCode, event.keyDown, event.flags, quickTriggersEventPauseMicroseconds};
        } else {
            InjectedShortcutEventLedger::record(shortcut.keyCode, flags);
            events << KeyEventSpec{shortcut.keyCode, true, flags, quickTriggersEventPauseMicroseconds};
            events << KeyEventSpec{shortcut.keyCode, false, flags, quickTriggersEventPauseMicroseconds};
        }
        events.last().pauseAfterPostingMicroseconds = repeat + 1 < repeats ? quickTriggersRepeatPauseMicroseconds : 0;
    }
    if (KeyPoster* poster = Platform::current().keyPoster) poster->postKeyEvents(events);
}

bool AppDelegate::isDesktopEntryID(const QString& identifier)
{
    // Reverse-DNS or plain names as desktop entries are named; never a path, a command line or
    // anything a shell would read.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return pattern.match(identifier).hasMatch();
}

bool AppDelegate::launchOrActivateApplication(const QString& desktopEntryID)
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace || !isDesktopEntryID(desktopEntryID)) {
        beep();
        return false;
    }
    for (const RunningApplication& app : workspace->runningApplications(desktopEntryID))
        if (app.activationPolicy == ActivationPolicy::regular) return workspace->activate(app);
    // Only an installed desktop entry is started, by its own Exec line.
    const std::optional<QString> entry = workspace->urlForApplication(desktopEntryID);
    if (!entry) {
        beep();
        return false;
    }
    return workspace->openApplication(*entry);
}

void AppDelegate::routeQuickPasteToolbarTrigger(const std::optional<QuickPasteToolbarFallbackRoute>& fallback,
                                                const SelectionGestureType& gesture)
{
    if (!fallback) return;
    switch (fallback->kind) {
    case QuickPasteToolbarFallbackRoute::Kind::editableDoubleTapCombinedPasteAction:
        if (fallback->combinedPasteAction) performEditableDoubleTapCombinedPaste(*fallback->combinedPasteAction);
        return;
    case QuickPasteToolbarFallbackRoute::Kind::quickTrigger:
        if (fallback->quickTrigger) handleGestureQuickTrigger(*fallback->quickTrigger, gesture);
        return;
    case QuickPasteToolbarFallbackRoute::Kind::standardToolbar: {
        InputEvent mouseUp;
        mouseUp.type = InputEventType::leftMouseUp;
        mouseUp.locationInWindow = gesture.anchorPoint();
        showStandardToolbar(gesture, mouseUp);
        return;
    }
    }
}

void AppDelegate::performDirectCombinedPasteShortcut(const ShortcutRecord& shortcut)
{
    const std::optional<RunningApplication> front = quickTriggersFrontmost();
    const QList<ClipboardHistoryCombinedPasteAction> actions =
        AppConfigManager::shared().combinedPasteActions(front ? front->bundleIdentifier : std::nullopt);
    std::optional<ClipboardHistoryCombinedPasteAction> match;
    for (const ClipboardHistoryCombinedPasteAction& action : enabledDirectShortcutPasteActions(actions))
        if (action.shortcut->matchesPhysicalInput(shortcut)) {
            match = action;
            break;
        }
    if (!match) return;
    cancelPendingClipboardTrigger();
    const qint64 count = match->kind == ClipboardPasteActionKind::singleItem
                             ? 1
                             : std::clamp<qint64>(match->fixedCount.value_or(3), 1, 50000);
    if (m_quickTriggerServices.performCombinedPaste) {
        m_quickTriggerServices.performCombinedPaste(*match, count, front);
        return;
    }
    ClipboardHistoryQuickPaste::shared().performCombinedPaste(*match, count, front, false);
}
