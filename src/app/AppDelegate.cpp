#include "app/AppDelegate.h"
#include "app/AppPluginServices.h"

#include "app/CommandLine.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "access/ClipboardTriggerContent.h"
#include "access/ToastPresenter.h"
#include "actions/ActionEngine.h"
#include "app/AboutViewController.h"
#include "app/DesktopEntry.h"
#include "app/DesktopPlatformBridge.h"
#include "app/DiagnosticLogsWindow.h"
#include "app/InstanceHandoff.h"
#include "app/LegacySharedDataMigrator.h"
#include "app/OnboardingGuideWindowController.h"
#include "app/PermissionGuideWindowController.h"
#include "app/StatusItemController.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/AppConfigPreferencesBridge.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardPasteToolbarAction.h"
#include "core/PlatformBridgeProvider.h"
#include "diagnostics/BuildInfo.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/CoreEventDiagnostics.h"
#include "diagnostics/events/DiagnosticSnapshotEvents.h"
#include "feedback/CompressionProgressWindowController.h"
#include "feedback/NotificationManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Queues.h"
#include "foundation/SystemLog.h"
#include "input/EventMonitor.h"
#include "input/TextFetcher.h"
#include "platform/InputMonitor.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "platform/x11/X11Platform.h"
#include "plugins/runtime/PluginUISpeech.h"
#include "plugins/web/PluginWindowRoutes.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesPluginConfigurationStorage.h"
#include "settings/PreferencesRecordSettings.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/CarbonHotkeyManager.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"
#include "ui/WebModule.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const standardRouteCategory = "StandardToolbarRoute";

void appDelegateLog(const QString& message, const char* category)
{
    LogManager::logDiagnostic(message, QAnyStringView(category), std::nullopt, true);
}

std::shared_ptr<void> installDesktopPlatform()
{
    // Previews and tests on another Qt platform may have no X server at all.
    if (!X11Platform::isAvailable()) {
        systemLogError(QStringLiteral("Quivyx: no X display answers; desktop services are off"));
        return {};
    }
    auto platform = std::make_shared<X11Platform>();
    platform->install();
    return platform;
}
}  // namespace

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent),
      m_arguments(std::move(arguments)),
      // Read now: after an upgrade replaced the binary, /proc/self/exe names the deleted old one.
      m_executablePath(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))),
      m_platformInstaller(installDesktopPlatform)
{}

AppDelegate::~AppDelegate()
{
    for (NotificationCenter::Token token : m_observers) NotificationCenter::defaultCenter().removeObserver(token);
    stopObservingApplicationActivation();
}

bool AppDelegate::didFinishLaunching()
{
    if (!ensureSingleInstance()) return false;
    // Everything shared comes after the gate: a second instance creates none of it.
    if (m_platformInstaller) m_platform = m_platformInstaller();
    // Test runs keep to their private folders.
    if (!qEnvironmentVariableIsSet("QUIVYX_TESTING")) LegacySharedDataMigrator::migrateIfNeeded();

    PreferencesManager& preferences = PreferencesManager::shared();
    PreferencesManager::setAppearanceApplier([](std::optional<AppAppearanceMode> mode) {
        std::optional<Appearance> appearance;
        if (mode == AppAppearanceMode::light) appearance = Appearance::aqua();
        if (mode == AppAppearanceMode::dark) appearance = Appearance::darkAqua();
        AppearanceManager::setApplicationAppearance(appearance);
    });
    preferences.applyAppAppearance();

    // The configuration store reads the platform (installed above) and the permission.
    AppConfigManager::shared().setAccessibilityTrustCheck([] { return AccessibilityManager::shared().isTrusted(); });
    AppConfigPreferencesBridge::installShared();

    CoreEventDiagnostics::installAppDiagnosticSink();
    m_bridge = std::make_shared<DesktopPlatformBridge>();
    QuivyxCore::PlatformBridgeProvider::shared().setBridge(m_bridge);
    QuivyxCore::ConfigurationStorageProvider::shared().setStorage(
        std::make_shared<PreferencesPluginConfigurationStorage>(preferences));

    // Desktop notifications need no authorization here.
    ToastPresenter::install(&NotificationManager::shared());

    AccessibilityManager& accessibility = AccessibilityManager::shared();
    m_eventMonitor = std::make_unique<EventMonitor>();

    QPointer<AppDelegate> self(this);
    StatusItemController::Actions menuActions;
    menuActions.about = [] { AboutViewController::showWindow(); };
    menuActions.openPreferences = [] {
        if (windowOpeners().preferences)
            windowOpeners().preferences();
        else
            appDelegateLog(QStringLiteral("Preferences requested; no preferences window yet"), "AppDelegate");
    };
    menuActions.openGuide = [] {
        if (windowOpeners().guide)
            windowOpeners().guide();
        else
            OnboardingGuideWindowController::show(OnboardingGuideWindowController::PresentationMode::guide,
                                                  OnboardingStateStore::standard());
    };
    menuActions.quit = [] { QCoreApplication::quit(); };
    m_statusItem = std::make_unique<StatusItemController>(
        menuActions, m_trayAvailable ? m_trayAvailable : [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    m_statusItem->updateAppearance(preferences.value(Settings::isQuivyxEnabled));

    // The Services provider, at every launch whatever the trigger setting says.
    if (m_handoff)
        m_handoff->setServiceTextHandler([self](const QString& text) -> std::optional<QString> {
            return self ? self->processServiceText(text) : std::nullopt;
        });

    // Runs once this method has returned, after every observer below is in place.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_terminated) return;
        CompressionProgressWindowController::shared();
        self->startServices();
        MainQueue::async([] { OnboardingGuideWindowController::showOnboardingIfNeeded(); });
        // For the start-up benchmark: the status item and the input monitor are live now.
        if (qEnvironmentVariableIsSet("QUIVYX_REPORT_READY")) {
            fputs("Quivyx: ready\n", stderr);
            fflush(stderr);
        }
        // Each written file waits for the disk (an fsync): written away from the start and the main thread.
        QThreadPool::globalInstance()->start([executablePath = self->m_executablePath] {
            if (!DesktopEntry::install(executablePath))
                systemLogError(QStringLiteral("Quivyx: the desktop entry could not be written below %1")
                                   .arg(DesktopEntry::dataFolder()));
        });
        // A first instance opens what its own command line asked for.
        const CommandLine line = CommandLine::parse(self->m_arguments.mid(1));
        self->openFiles(line.files, QDir::currentPath());
        if (self->m_pendingServiceText) {
            if (const auto error = self->processServiceText(*std::exchange(self->m_pendingServiceText, std::nullopt)))
                fprintf(stderr, "quivyx: %s\n", qPrintable(*error));
        }
    });

    registerObservers();
    if (accessibility.isTrusted()) AXManager::shared().startMouseDownMonitor();
    m_launched = true;
    return true;
}

void AppDelegate::registerObservers()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QPointer<AppDelegate> self(this);
    m_observers << center.addObserver(AccessibilityManager::permissionDidChangeNotification,
                                      [self](const Notification&) {
                                          if (self) self->handleAccessibilityChange();
                                      });
    m_observers << center.addObserver(showDeveloperWindowNotification, [self](const Notification&) {
        if (self) self->showDeveloperWindow();
    });
    m_observers << center.addObserver(
        DiagnosticRecording::didChangeNotification,
        [self](const Notification& notification) {
            if (self) self->diagnosticRecordingDidChange(notification);
        },
        &DiagnosticRecording::shared());
    m_observers << center.addObserver(SettingsNotification::tarnelStateDidChange, [self](const Notification&) {
        if (self) self->applyMasterSwitch();
    });
    m_observers << center.addObserver(SettingsNotification::triggerSettingsDidChange, [self](const Notification&) {
        if (self) self->applyTriggerSettings();
    });
    m_observers << center.addObserver(SettingsNotification::appAppearanceModeDidChange,
                                      [](const Notification&) { PreferencesManager::shared().applyAppAppearance(); });
    registerEntryPointObservers();
    observeApplicationActivation();
}

void AppDelegate::diagnosticRecordingDidChange(const Notification& notification)
{
    if (!DiagnosticSnapshotEvents::announcesRecordingStart(notification.userInfo)) return;
    std::optional<QString> frontmost;
    if (Workspace* workspace = Platform::current().workspace)
        if (const auto app = workspace->frontmostApplication()) frontmost = app->bundleIdentifier;
    DiagnosticSnapshotEvents::ApplicationState state;
    state.appVersion = DiagnosticSnapshotEvents::applicationVersion();
    state.build = DiagnosticSnapshotEvents::applicationBuild();
    state.systemVersion = DiagnosticSnapshotEvents::systemVersion();
    state.quivyxEnabled = PreferencesManager::shared().value(Settings::isQuivyxEnabled);
    state.axTrusted = AccessibilityManager::shared().isTrusted();
    state.frontmostBundle = frontmost;
    DiagnosticSnapshotEvents::applicationLine(state);
    AppConfigManager::shared().logConfigurationSnapshot(frontmost);
    if (m_eventMonitor) {
        DiagnosticSnapshotEvents::EventMonitorState monitor;
        monitor.axTrusted = state.axTrusted;
        monitor.paused = m_eventMonitor->isPaused();
        monitor.mouseDownMonitor = monitor.mouseDraggedMonitor = monitor.mouseUpMonitor = monitor.flagsMonitor =
            monitor.keyDownMonitor = m_eventMonitor->isRunning();
        monitor.pendingGesture = m_eventMonitor->pendingGestureResolution().has_value();
        monitor.pendingOCR = m_eventMonitor->pendingOCRSelectionTrigger().has_value();
        DiagnosticSnapshotEvents::eventMonitorLine(monitor);
    }
    const GlobalShortcutManager& shortcuts = GlobalShortcutManager::shared();
    DiagnosticSnapshotEvents::ShortcutManagerState shortcutState;
    shortcutState.axTrusted = state.axTrusted;
    shortcutState.carbonActive = shortcuts.isUsingCarbonBackend();
    shortcutState.nseventActive = shortcuts.isUsingNSEventBackend();
    shortcutState.modifierFallback = shortcuts.isModifierPollRunning();
    for (auto it = shortcuts.registeredShortcuts().cbegin(); it != shortcuts.registeredShortcuts().cend(); ++it)
        shortcutState.registeredShortcuts.append({it.key(), it.value()});
    shortcutState.handlerCount = int(shortcutState.registeredShortcuts.size());
    DiagnosticSnapshotEvents::shortcutLine(shortcutState);
    DiagnosticSnapshotEvents::ToolbarCoordinatorState toolbar;
    toolbar.presenterReady = ToolbarPresenting::registered() != nullptr;
    toolbar.hasContent = ToolbarPresenting::registered() && ToolbarPresenting::registered()->isVisible();
    DiagnosticSnapshotEvents::toolbarLine(toolbar);
}

DiagnosticLogsWindow* AppDelegate::developerWindow() const
{
    return m_developerWindow;
}

void AppDelegate::showDeveloperWindow()
{
    if (!m_developerWindow) m_developerWindow = new DiagnosticLogsWindow();
    m_developerWindow->present();
}

void AppDelegate::startServices()
{
    if (m_servicesStarted) return;
    m_servicesStarted = true;
    AppPluginServices::install();
    ActionEngine& engine = ActionEngine::shared();
    engine.builtInActions = ActionEngine::makeBuiltInActions();
    engine.setClipboardPasteActionFactory([](const ClipboardHistoryCombinedPasteAction& action) -> QuivyxActionPtr {
        return std::make_shared<ClipboardPasteToolbarAction>(action);
    });
    engine.reloadActions();
    wireEventMonitor();
    applyMasterSwitch();
    registerGlobalShortcuts();
    applyTriggerSettings();
    // Records every copy from here until termination, whatever the master switch.
    ClipboardHistoryMonitor& history = ClipboardHistoryMonitor::shared();
    QPointer<AppDelegate> self(this);
    history.onShowClipboardHistory = [self] {
        if (self) self->showClipboardHistoryWindow();
    };
    history.start();
}

AppDelegate::WindowOpeners& AppDelegate::windowOpeners()
{
    static WindowOpeners openers;
    return openers;
}

void AppDelegate::applyTriggerSettings()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    CarbonHotkeyManager& hotkeys = CarbonHotkeyManager::shared();
    hotkeys.unregisterHotkey(hotkeyIdentifier);
    if (preferences.value(Settings::isHotkeyTriggerEnabled)) {
        // Shift+Ctrl+B (Command-Shift-B) when nothing usable is stored.
        const ShortcutRecord key = preferences.triggerHotkey().value_or(ShortcutRecord(11, 0x120000));
        QPointer<AppDelegate> self(this);
        // The manager calls back on the main queue.
        hotkeys.registerHotkey(hotkeyIdentifier, key.keyCode, key.modifierFlags, [self](quint32 serverTime) {
            if (self) self->handleHotkeyTrigger(serverTime);
        });
    }
    // Created whatever the setting: it also answers the gesture's mouse-up after a keyboard copy.
    ClipboardMonitor& copyTrigger = ClipboardMonitor::shared();
    if (preferences.value(Settings::isClipboardTriggerEnabled)) {
        QPointer<AppDelegate> self(this);
        copyTrigger.onClipboardTriggerReady = [self](const ClipboardTriggerContent& content,
                                                     const std::optional<QString>& sourceBundleID) {
            if (self) self->handleClipboardTrigger(content, sourceBundleID);
        };
        copyTrigger.start();  // nothing when it runs
    } else {
        copyTrigger.stop();
    }
    if (!m_handoff) return;
    if (!preferences.value(Settings::isServicesTriggerEnabled)) {
        m_handoff->setServiceTextHandler({});
        return;
    }
    QPointer<AppDelegate> self(this);
    m_handoff->setServiceTextHandler([self](const QString& text) -> std::optional<QString> {
        return self ? self->processServiceText(text) : std::nullopt;
    });
}

namespace {
TextContent appDelegateTriggerContent(const ClipboardTriggerContent& clip, SelectionSource source,
                                      const std::optional<QString>& bundleID)
{
    const Platform& platform = Platform::current();
    const QPointF mouse = platform.inputMonitor ? platform.inputMonitor->mouseLocation() : QPointF();
    TextContent content;
    content.text = clip.text;
    if (clip.kind != ClipboardTriggerContent::Kind::text) content.textRole = SelectionTextRole::fileReference;
    content.selectedFileURLs = clip.fileURLs;
    content.selectedRemoteFileURLs = clip.remoteFileURLs;
    content.frame = QRectF(mouse, QSizeF(1, 1));
    content.bundleID = bundleID;
    content.source = source;
    content.screenPosition = mouse;
    content.canCut = content.canPaste = AccessibilityManager::shared().isTrusted();
    return content;
}

std::optional<QString> appDelegateFrontmostBundle()
{
    if (Workspace* workspace = Platform::current().workspace)
        if (const auto app = workspace->frontmostApplication()) return app->bundleIdentifier;
    return std::nullopt;
}
}  // namespace

void AppDelegate::showToolbarFor(const TextContent& content, const QString& route)
{
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) {
        toolbar->show(content, true);
        return;
    }
    appDelegateLog(QStringLiteral("%1 skipped reason=noToolbarPresenter").arg(route), standardRouteCategory);
}

void AppDelegate::handleHotkeyTrigger(quint32 serverTime)
{
    Q_UNUSED(serverTime);
    if (!PreferencesManager::shared().value(Settings::isQuivyxEnabled)) return;
    Pasteboard* pasteboard = Platform::current().pasteboard;
    if (!pasteboard) return;
    // No copy first: the hot key acts on what the clipboard already holds.
    const std::optional<ClipboardTriggerContent> clip = ClipboardTriggerContent::fromPasteboard(*pasteboard);
    if (!clip) return;
    showToolbarFor(appDelegateTriggerContent(*clip, SelectionSource::hotkey, appDelegateFrontmostBundle()),
                   QStringLiteral("HOTKEY"));
}

void AppDelegate::handleClipboardTrigger(const ClipboardTriggerContent& clip,
                                         const std::optional<QString>& sourceBundleID)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    if (!preferences.value(Settings::isQuivyxEnabled) || !preferences.value(Settings::isClipboardTriggerEnabled))
        return;
    // Files dragged and copied on the way belong to the drag's own trigger.
    if (sharedShortcutHandlersSuppressed()) return;
    const ClipboardTriggerResolution resolution = AppConfigManager::shared().clipboardTriggerResolution(sourceBundleID);
    const QString decision =
        resolution.isEnabled ? QStringLiteral("clipboardTriggerReady") : QStringLiteral("clipboardTriggerRejected");
    logTriggerRoutingContext(QStringLiteral("clipboardTrigger"), sourceBundleID, decision,
                             resolution.diagnosticDescription());
    if (!resolution.isEnabled) return;
    const std::optional<QString> bundleID = sourceBundleID ? sourceBundleID : appDelegateFrontmostBundle();
    showToolbarFor(appDelegateTriggerContent(clip, SelectionSource::clipboard, bundleID), QStringLiteral("CLIPBOARD"));
}

std::optional<QString> AppDelegate::processServiceText(const QString& text)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    if (!preferences.value(Settings::isQuivyxEnabled) || !preferences.value(Settings::isServicesTriggerEnabled))
        return std::nullopt;
    if (text.trimmed().isEmpty()) return QStringLiteral("No text provided.");
    // As much as a copy of text may bring; more would hold the toolbar (and this thread) for seconds.
    if (text.toUtf8().size() > Pasteboard::maxTextTargetBytes)
        return QStringLiteral("The text is too long: Quivyx takes at most %1 MiB of text.")
            .arg(Pasteboard::maxTextTargetBytes / (1024 * 1024));
    const Platform& platform = Platform::current();
    TextContent content;
    content.text = text;
    const QPointF mouse = platform.inputMonitor ? platform.inputMonitor->mouseLocation() : QPointF();
    content.frame = QRectF(mouse, QSizeF(1, 1));
    if (platform.workspace)
        if (const auto app = platform.workspace->frontmostApplication()) content.bundleID = app->bundleIdentifier;
    content.source = SelectionSource::hotkey;
    content.screenPosition = mouse;
    // Text handed over by another program has no selection to cut or paste over.
    content.canCut = content.canPaste = false;
    if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) {
        qInfo("Quivyx: Services text received; shown in the toolbar");
        toolbar->show(content, true);
    } else {
        appDelegateLog(QStringLiteral("SERVICES skipped reason=noToolbarPresenter"), standardRouteCategory);
        const QString line = QStringLiteral("Quivyx: Services text received; no toolbar to show it");
        qInfo("%s", qPrintable(line));
        systemLog(line);
    }
    return std::nullopt;
}

QStringList AppDelegate::pluginFilesToOpen(const QStringList& files, const QString& workingDirectory)
{
    QStringList accepted;
    for (const QString& file : files) {
        const QFileInfo info(QDir(workingDirectory), file);
        const QString suffix = info.suffix().toLower();
        if (suffix != QLatin1String("quivyxx") && suffix != QLatin1String("quivyxxs")) continue;
        // Regular files only: no folders, devices or pipes.
        const QFileInfo target(info.canonicalFilePath());
        if (!target.exists() || !target.isFile()) continue;
        accepted << target.absoluteFilePath();
    }
    return accepted;
}

void AppDelegate::openFiles(const QStringList& files, const QString& workingDirectory)
{
    for (const QString& path : pluginFilesToOpen(files, workingDirectory)) {
        if (windowOpeners().pluginFile)
            windowOpeners().pluginFile(path);
        else
            appDelegateLog(QStringLiteral("Plug-in file opened; no installer yet: ") + path, "AppDelegate");
    }
}

void AppDelegate::handleAccessibilityChange()
{
    // The copy trigger sees the copy keystroke only through monitors that need the permission.
    ClipboardMonitor::shared().accessibilityDidChange();
    if (m_servicesStarted) ClipboardHistoryMonitor::shared().accessibilityDidChange();
    if (!m_eventMonitor) return;
    if (!AccessibilityManager::shared().isTrusted()) {
        m_eventMonitor->stop();
        return;
    }
    // The master switch still decides whether gestures are watched.
    applyMasterSwitch();
    AXManager::shared().startMouseDownMonitor();
}

void AppDelegate::togglePause()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    const bool wasEnabled = preferences.value(Settings::isQuivyxEnabled);
    preferences.setValue(Settings::isQuivyxEnabled, !wasEnabled);
    const QString text = wasEnabled ? tr("Quivyx Paused") : tr("Quivyx Resumed");
    // Beside the tray icon, where the user looks for the paused state.
    const std::optional<QRectF> icon = m_statusItem ? m_statusItem->buttonScreenFrame() : std::nullopt;
    const NotificationPosition position =
        icon ? NotificationPosition::relativeTo(*icon) : NotificationPosition::topRight;
    QMetaObject::invokeMethod(
        qApp,
        [text, position] {
            NotificationManager::shared().showToast(std::nullopt, text, NotificationManager::AlertStyle::informational,
                                                    NotificationManager::FeedbackSeverity::info, 2.0, position);
        },
        Qt::QueuedConnection);
}

void AppDelegate::applyMasterSwitch()
{
    if (!m_eventMonitor) return;
    const bool enabled = PreferencesManager::shared().value(Settings::isQuivyxEnabled);
    if (m_statusItem) m_statusItem->updateAppearance(enabled);
    if (enabled) {
        m_eventMonitor->start();
    } else {
        m_eventMonitor->stop();
        if (ToolbarPresenting* toolbar = ToolbarPresenting::registered()) toolbar->hide();
    }
}

void AppDelegate::wireEventMonitor()
{
    EventMonitor& monitor = *m_eventMonitor;
    QPointer<AppDelegate> self(this);
    monitor.shouldProcessEvent = [self](const InputEvent& event) { return self && self->shouldProcessEvent(event); };
    monitor.onSelectionGestureWillBegin = [self] {
        if (self) self->selectionGestureWillBegin();
    };
    monitor.onSelectionGestureDidResolve = [self](const SelectionGestureType& gesture, const InputEvent&) {
        if (self) self->captureShortcutSelectionGesture(gesture);
    };
    monitor.onSelectionTriggerRouteActivated = [](const SelectionGestureType&) {};
    monitor.onSelectionTriggerShortcutMatched = [self](const ShortcutRecord& shortcut,
                                                       const SelectionGestureType& gesture) {
        if (!self) return;
        self->armSelectionTriggerFastPath(shortcut, gesture);
        GlobalShortcutManager::shared().deferShortcutForSelectionTrigger(
            shortcut, QStringLiteral("selection gesture %1 claimed follow-up shortcut").arg(gesture.description()));
    };
    monitor.onInFlightSelectionTriggerCancelled = [self] {
        if (!self) return;
        self->m_selectionDebouncer.cancel();
        self->clearSelectionTriggerFastPath(QStringLiteral("in-flight modifier press became a key combination"));
    };
    monitor.onSelectionGesture = [self](const SelectionGestureType& gesture, const InputEvent& mouseUp) {
        if (!self) return;
        // A drag of files owns the gesture; its own trigger shows what it needs.
        if (self->sharedShortcutHandlersSuppressed()) {
            appDelegateLog(QStringLiteral("Selection gesture ignored because a file drag trigger session is active."),
                           standardRouteCategory);
            return;
        }
        self->selectionGesture(gesture, mouseUp);
    };
    monitor.onOCRSelectionGesture = [](const OCRSelectionTriggerActivation&, const SelectionGestureType&,
                                       const InputEvent&) {};
    monitor.onQuickTrigger = [self](const QuickTriggerConfig& trigger, const SelectionGestureType& gesture,
                                    const InputEvent&) {
        if (self && !self->sharedShortcutHandlersSuppressed()) self->handleGestureQuickTrigger(trigger, gesture);
    };
    monitor.onEditableDoubleTapCombinedPasteAction = [](const ClipboardHistoryCombinedPasteAction&,
                                                        const SelectionGestureType&, const InputEvent&) {};
    monitor.onQuickPasteToolbarTrigger = [self](const SelectionGestureType& gesture, const InputEvent&,
                                                const std::optional<QuickPasteToolbarFallbackRoute>& fallback) {
        if (self && !self->sharedShortcutHandlersSuppressed()) self->startQuickPasteToolbarTrigger(gesture, fallback);
    };
    wireShortcutEventCallbacks();
}

bool AppDelegate::shouldProcessEvent(const InputEvent& event)
{
    // A click in our own tray menu chooses an item there; it never starts a selection.
    if (m_statusItem && m_statusItem->menu() && m_statusItem->menu()->isVisible() &&
        KitWindows::frameInCocoa(m_statusItem->menu()).contains(event.locationInWindow))
        return false;
    Workspace* workspace = Platform::current().workspace;
    const std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!frontmost || !frontmost->bundleIdentifier) return true;
    PreferencesManager& preferences = PreferencesManager::shared();
    const bool ocrSlideTrigger = preferences.value(Settings::isQuivyxEnabled) &&
                                 preferences.value(Settings::isOCRTriggerEnabled) &&
                                 preferences.value(Settings::isOCRSlideSelectionTriggerEnabled);
    if (!AppConfigManager::shared().hasActiveSelectionTriggers(frontmost->bundleIdentifier) && !ocrSlideTrigger)
        return false;
    return !AXManager::shared().isIgnoredElementAtPoint(event.locationInWindow);
}

bool AppDelegate::ensureSingleInstance()
{
    // Test runs and previews skip the lock, so several may run side by side.
    if (qEnvironmentVariableIsSet("QUIVYX_TESTING")) return true;
    if (qEnvironmentVariable("QUIVYX_PREVIEW") == QLatin1String("1")) return true;

    SharedApplicationInstanceLock& lock = SharedApplicationInstanceLock::shared();
    if (lock.acquire()) {
        m_handoff = new InstanceHandoff(this);
        QString error;
        if (!m_handoff->registerService(
                [this](const QStringList& args, const QString& cwd) { handleCommandLine(args, cwd); }, &error)) {
            const QString line =
                QStringLiteral("Quivyx: later launches cannot hand over their command line: %1").arg(error);
            qWarning("%s", qPrintable(line));
            systemLogError(line);
        }
        return true;
    }

    // Another instance holds the lock (or it cannot be taken at all): the same path in every case.
    const auto failure = InstanceHandoff::forward(m_arguments.mid(1), QDir::currentPath());
    if (!failure) {
        m_exitCode = 0;
        return false;
    }
    const QString lockPath = lock.lockFileURL.toLocalFile();
    const QString line = QStringLiteral("Quivyx is not starting: the instance lock %1 cannot be taken (%2), and %3.")
                             .arg(lockPath, lockFailureCause(lockPath), *failure);
    fprintf(stderr, "%s\n", qPrintable(line));
    systemLogError(line);
    m_exitCode = 1;
    return false;
}

void AppDelegate::handleCommandLine(const QStringList& arguments, const QString& workingDirectory)
{
    const QString line = QStringLiteral("Quivyx: command line handed over by a second launch: [%1] in %2")
                             .arg(arguments.join(QStringLiteral(", ")), workingDirectory);
    qInfo("%s", qPrintable(line));
    systemLog(line);
    openFiles(CommandLine::parse(arguments).files, workingDirectory);
}

void AppDelegate::willTerminate()
{
    if (m_terminated) return;
    m_terminated = true;
    ++m_quickPasteToolbarGeneration;
    // Only what this process started: a second instance started nothing.
    if (m_eventMonitor) m_eventMonitor->stop();
    if (m_servicesStarted) {
        ClipboardHistoryMonitor::shared().stop();
        ClipboardHistoryMonitor::shared().finishPendingCaptures();
    }
    stopObservingApplicationActivation();
    m_statusItem.reset();
    delete m_developerWindow;
    // Web pages end before the application object does.
    delete OnboardingGuideWindowController::shared();
    delete PermissionGuideWindowController::shared();
    if (auto* routes = WebModule::service<PluginWindowRoutes>(PluginWindowRoutes::serviceName, false))
        routes->closeAll();
    // A speech service a plug-in page started would outlive us.
    PluginUISpeech::endStartedService();
    if (m_handoff) m_handoff->unregisterService();
    SharedApplicationInstanceLock::shared().release();
    if (shouldRelaunchAfterTermination) {
        // The lock is released: the new instance passes the gate.
        QProcess::startDetached(m_executablePath, m_arguments.mid(1));
    }
}

QString AppDelegate::lockFailureCause(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("its folder cannot be created");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return QStringLiteral("it cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    QString cause = QStringLiteral("it is held by another process");
    if (::fcntl(fd, F_GETLK, &probe) == 0) {
        if (probe.l_type == F_UNLCK)
            cause = QStringLiteral("it was released meanwhile");
        else
            cause = QStringLiteral("process %1 holds it").arg(probe.l_pid);
    }
    ::close(fd);
    return cause;
}
