#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"

#include <qcorotask.h>
#include "input/model/SelectionContext.h"
#include "app/model/SelectionTriggerShortcutFastPath.h"
#include "input/model/FetchResult.h"
#include "settings/Debouncer.h"

class DesktopPlatformBridge;
class DiagnosticLogsWindow;
class EventMonitor;
class InstanceHandoff;
class StatusItemController;
struct ClipboardHistoryCombinedPasteAction;
struct ClipboardTriggerContent;
struct QuickPasteToolbarFallbackRoute;
struct QuickPasteTriggerResolution;
struct QuickTriggerConfig;
struct RunningApplication;
struct InputEvent;
class QuivyxAction;
struct ActionContext;
struct OCRSelectionTriggerActivation;
struct ShortcutContextActionCandidate;

// The application object's delegate: the launch sequence and the termination of the process.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Creates and installs the desktop's platform services; the handle keeps them alive.
    using PlatformInstaller = std::function<std::shared_ptr<void>()>;

    // arguments: the process's command line (argv[0] first). Creates nothing shared: a second
    // instance must leave no trace.
    explicit AppDelegate(QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The X11 services by default; tests install the fake platform.
    void setPlatformInstaller(PlatformInstaller installer) { m_platformInstaller = std::move(installer); }
    // Whether a tray host answers; Qt's answer by default.
    void setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }

    // How the standard route reads a selection; absent members take the accessibility read and
    // the shared copy fallback.
    struct SelectionReaders {
        // What the focused element has selected, with the frontmost application's bundle identifier.
        std::function<QCoro::Task<std::pair<FetchResult, std::optional<QString>>>(SelectionGestureType gesture)>
            preliminary;
        // Copies the selection through the Edit menu, or with the copy keystroke; none when nothing
        // usable came (or another copy runs).
        std::function<QCoro::Task<std::optional<TextContent>>(SelectionGestureType gesture, bool useCommandC)> copy;
    };
    void setSelectionReaders(SelectionReaders readers) { m_selectionReaders = std::move(readers); }
    // The text selected in the visible text-recognition result window under the gesture; registered
    // by that window, none until then.
    static std::function<std::optional<TextContent>(const SelectionGestureType&)>& ocrResultWindowSelection();
    static constexpr double selectionDebounceDelay = 0.1;
    // Counts selection gestures: a route that finds a newer one after its read shows nothing.
    quint64 gestureGeneration() const { return m_gestureGeneration; }

    // Windows of later subsystems, registered by them; none: the request is only logged.
    struct WindowOpeners {
        std::function<void()> preferences;
        std::function<void()> guide;
        // Plug-in files opened with the application (regular files, already resolved).
        std::function<void(const QString& path)> pluginFile;
    };
    static WindowOpeners& windowOpeners();

    // Text given on the command line of the first instance; shown once start-up is done.
    void setPendingServiceText(const QString& text) { m_pendingServiceText = text; }

    // The launch sequence. False when this process must not go on (another instance runs); the
    // caller then terminates with exitCode().
    bool didFinishLaunching();
    // The second half of launching, run from the event loop once didFinishLaunching returned.
    void startServices();
    // The termination sequence; runs for every process that started, also a second instance,
    // and stops only what was started.
    void willTerminate();

    // The single-instance gate. False when another instance holds the lock: the command line was
    // handed to it (exit code 0) or could not be (exit code 1, cause written to standard error and
    // the system log).
    bool ensureSingleInstance();
    int exitCode() const { return m_exitCode; }

    // A command line handed over by a second launch.
    void handleCommandLine(const QStringList& arguments, const QString& workingDirectory);

    // Set when a language change asked for a restart; read at termination.
    bool shouldRelaunchAfterTermination = false;

    // Why the instance lock at `path` cannot be taken, for the message of a failed hand-off.
    static QString lockFailureCause(const QString& path);

    // --- state, for tests ---
    bool hasLaunched() const { return m_launched; }
    bool hasStartedServices() const { return m_servicesStarted; }
    EventMonitor* eventMonitor() const { return m_eventMonitor.get(); }
    const std::optional<SelectionContext>& lastShownContext() const { return m_lastShownContext; }
    const std::optional<QRectF>& initialWindowFrameForGesture() const { return m_initialWindowFrameForGesture; }

    // The standard toolbar route of a finished gesture: window checks, debounce, the two-stage
    // read, the configuration re-check and the guards, then the toolbar.
    void showStandardToolbar(const SelectionGestureType& gesture, const InputEvent& mouseUp);
    // A selection-trigger shortcut pressed with a gesture: the next route settles faster.
    void armSelectionTriggerFastPath(const ShortcutRecord& shortcut, const SelectionGestureType& gesture);
    std::optional<SelectionTriggerShortcutFastPath> consumeSelectionTriggerFastPath(const SelectionGestureType& gesture,
                                                                                    const QString& route);
    void clearSelectionTriggerFastPath(const QString& reason);
    const std::optional<SelectionTriggerShortcutFastPath>& selectionTriggerShortcutFastPath() const
    {
        return m_selectionTriggerShortcutFastPath;
    }
    // The last resolved gesture, for shortcuts pressed right after it.
    void captureShortcutSelectionGesture(const SelectionGestureType& gesture);
    std::optional<ShortcutSelectionGestureCapture> recentShortcutSelectionGesture();
    // The selection sources of shortcut handlers, all stamped as hot-key content. What the
    // clipboard holds, at the point (empty text when it holds nothing usable).
    static TextContent shortcutPasteboardContent(QPointF point);
    static TextContent shortcutContentAtPoint(const TextContent& content, QPointF point);
    // The text of the mouse selection resolved at most 1.2 s ago, read no earlier than 0.05 s after it.
    QCoro::Task<std::optional<TextContent>> recentGestureSelection();
    static constexpr double shortcutSelectionSettleDelay = 0.05;
    // That selection, else a copy at the pointer; none without the Accessibility permission.
    QCoro::Task<std::optional<TextContent>> shortcutTextSelection(QPointF pointer);
    // Routes of the global shortcuts that other subsystems provide; until one registers, its
    // shortcut is only logged.
    struct ShortcutRoutes {
        std::function<void()> cancelPendingClipboardTrigger;
        std::function<void()> translate;
        std::function<void()> showClipboardHistory;
        std::function<void()> ocrTrigger;
        std::function<void(const QString& pageIdentifier)> openPreferencePage;
        // These two replace the delegate's own action and plug-in shortcut handlers when set.
        std::function<void(const QString& actionIdentifier)> actionShortcut;
        std::function<void(const QString& pluginIdentifier)> pluginExtensionShortcut;
    };
    static ShortcutRoutes& shortcutRoutes();
    // The preferences window's pages, in page order; each gets a shortcut registration.
    static const QStringList& preferencePageIdentifiers();
    // Fills the shortcut manager's handler table and starts its backends.
    void registerGlobalShortcuts();
    void registerExtensionShortcuts();
    void registerPreferenceMenuItemShortcuts();
    void registerPluginExtensionShortcuts();
    // One handler per distinct shortcut of the per-application quick triggers and direct
    // combined-paste actions; handlers of shortcuts no longer recorded are removed.
    void registerPureQuickTriggerShortcuts();
    void registerDirectCombinedPasteShortcuts();
    // Every shortcut or trigger that acts wins over a copy-triggered toolbar still waiting.
    void cancelPendingClipboardTrigger();
    // One routing line with the application's trigger configuration.
    static void logTriggerRoutingContext(const QString& route, const std::optional<QString>& bundleID,
                                         const QString& reason, const QString& detail = {});

    // Quick triggers. What they reach outside the shell; absent members take the clipboard
    // history's combined paste and the system beep.
    struct QuickTriggerServices {
        std::function<bool(const ClipboardHistoryCombinedPasteAction& action, qint64 count,
                           const std::optional<RunningApplication>& target)>
            performCombinedPaste;
        std::function<void()> beep;
    };
    void setQuickTriggerServices(QuickTriggerServices services) { m_quickTriggerServices = std::move(services); }
    static constexpr double quickTriggerDebounceDelay = 0.1;
    // A gesture quick trigger: copy, cut and paste at once, anything else after its debounce.
    void handleGestureQuickTrigger(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture);
    // True when the trigger is a gesture-only copy, cut or paste trigger (then it was handled).
    bool performEditAction(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture);
    QCoro::Task<std::optional<TextContent>> resolveQuickTriggerSelection(SelectionGestureType gesture);
    QCoro::Task<void> performQuickTrigger(QuickTriggerConfig trigger, TextContent content,
                                          SelectionGestureType gesture);
    void handlePureQuickTriggerShortcut(const ShortcutRecord& shortcut);
    // The trigger that owns a pressed shortcut in the frontmost application's configuration.
    static std::optional<QuickTriggerConfig> resolvePureQuickTrigger(const ShortcutRecord& shortcut);
    // A click that may paste from the history: its action when nothing is selected there, else
    // the gesture's own route.
    void startQuickPasteToolbarTrigger(const SelectionGestureType& gesture,
                                       const std::optional<QuickPasteToolbarFallbackRoute>& fallback);
    void performQuickPasteAction(const QuickPasteTriggerResolution& resolution, const std::optional<QString>& bundleID,
                                 QPointF location);
    void routeQuickPasteToolbarTrigger(const std::optional<QuickPasteToolbarFallbackRoute>& fallback,
                                       const SelectionGestureType& gesture);
    void performDirectCombinedPasteShortcut(const ShortcutRecord& shortcut);
    // Activates the running application with that desktop-entry id, else starts it from its
    // desktop entry; anything else (a path, a command) is refused with a beep.
    bool launchOrActivateApplication(const QString& desktopEntryID);
    static bool isDesktopEntryID(const QString& identifier);

    // The master switch applied to the gesture monitors and the status item's look.
    void applyMasterSwitch();
    // The Accessibility permission changed: the gesture monitors follow it.
    void handleAccessibilityChange();
    // The pause shortcut: flips the master switch and says so in a toast.
    void togglePause();
    // The trigger settings: the Services provider follows its switch.
    void applyTriggerSettings();
    // The toolbar hot key: the clipboard's content at the pointer.
    void handleHotkeyTrigger(quint32 serverTime);
    // The copy trigger: a copy in another application shows the toolbar for what was copied.
    void handleClipboardTrigger(const ClipboardTriggerContent& content, const std::optional<QString>& sourceBundleID);
    static inline const QString hotkeyIdentifier = QStringLiteral("com.Quivyx.trigger.hotkey");
    // The Services trigger: the error text to answer, none when the text was taken (or ignored
    // because the trigger is off).
    std::optional<QString> processServiceText(const QString& text);
    // Files of a command line: relative paths against the folder the launch ran in; only regular
    // files with a plug-in extension are kept.
    static QStringList pluginFilesToOpen(const QStringList& files, const QString& workingDirectory);
    void openFiles(const QStringList& files, const QString& workingDirectory);
    StatusItemController* statusItem() const { return m_statusItem.get(); }
    // Opens (or brings forward) the diagnostic log window.
    void showDeveloperWindow();
    DiagnosticLogsWindow* developerWindow() const;
    static inline const QString showDeveloperWindowNotification = QStringLiteral("showDeveloperWindow");

    // --- entry points handed to the delegate (AppDelegateEntryPoints.cpp) ---
    // An AI provider's sign-in expired: a warning toast naming it.
    void showCredentialReconnectToast(const QVariantMap& userInfo);
    // The provider name of that notification: trimmed, "AI provider" when missing or blank.
    static QString credentialReconnectProviderName(const QVariantMap& userInfo);
    // A plug-in source shared by link: fetched into a private folder, installed, the folder removed
    // once the installer is done; a failure becomes an error toast and installs nothing.
    QCoro::Task<void> acceptPluginSourceShare(QUrl shareURL);
    // Installs a plug-in file and calls `finished` when the installer is done, before its outcome
    // is shown; registered with the plug-in services (none: the file is only logged).
    static std::function<void(const QString& path, std::function<void()> finished)>& pluginFileInstaller();
    // --- global shortcuts: basic panel, actions, plug-ins, shared shortcuts, gesture handlers ---
    // What the file-drag trigger and text recognition answer once they register; until then no
    // drag claims the shared handlers, the drag monitors have nothing to restart and a slid-over
    // region is not recognised.
    struct GestureServiceHooks {
        std::function<bool()> shouldSuppressSharedShortcutHandlers;
        std::function<void()> restartFileDragMonitoring;
        std::function<void(const OCRSelectionTriggerActivation& activation, const SelectionGestureType& gesture)>
            recognizeSlideSelection;
    };
    static GestureServiceHooks& gestureServiceHooks();
    // One handler per distinct basic-panel shortcut of the per-application configuration.
    void registerBasicPanelTriggerShortcuts();
    // A selection-trigger route started: for 0.8 s a basic-panel shortcut may win over the
    // clipboard-history shortcut on the same keys.
    void selectionTriggerRouteActivated();
    static constexpr double basicPanelPrecedenceWindow = 0.8;
    const std::optional<Instant>& selectionGestureShortcutPrecedenceUntil() const
    {
        return m_selectionGestureShortcutPrecedenceUntil;
    }
    bool basicPanelTriggerTakesPrecedence(const ShortcutRecord& pressed, const QStringList& identifiers);
    // The frontmost application's own basic-panel shortcut, when its enhanced mode gives it one.
    static std::optional<ShortcutRecord> frontmostEnhancedBasicPanelShortcut();
    QCoro::Task<void> handleBasicPanelTriggerShortcut(ShortcutRecord shortcut);
    // A shortcut that needs the Accessibility permission: a warning toast, a beep and, at most
    // every 8 s, the permission guide.
    void showFeedbackToast(const QString& message);
    static constexpr double feedbackToastDuration = 4.0;
    static constexpr double permissionGuidePromptInterval = 8.0;
    QCoro::Task<void> performActionShortcut(std::shared_ptr<QuivyxAction> action, QString identifier);
    QCoro::Task<std::optional<TextContent>> selectionForActionShortcut(std::shared_ptr<QuivyxAction> action,
                                                                       QPointF pointer);
    QCoro::Task<void> performPluginExtensionShortcut(QString pluginIdentifier);
    QCoro::Task<std::optional<TextContent>> selectionForPluginExtensionShortcut(std::shared_ptr<QuivyxAction> action,
                                                                                QPointF pointer);
    // Several registrations matched one press: the selection is read once and only the actions
    // that accept it run, those made for the selected kind first.
    QCoro::Task<QStringList> resolveSharedShortcutCandidates(QStringList identifiers);
    static std::shared_ptr<QuivyxAction> actionForShortcutIdentifier(const QString& identifier);
    static QCoro::Task<QList<ShortcutContextActionCandidate>> shortcutContextActionCandidates(
        QList<std::pair<QString, std::shared_ptr<QuivyxAction>>> pairs, ActionContext context);
    QCoro::Task<std::optional<TextContent>> selectionForSharedShortcut(QList<std::shared_ptr<QuivyxAction>> actions,
                                                                       QPointF pointer);
    // The shortcut's content with nothing selected: empty text at the point.
    static TextContent shortcutEmptyContent(QPointF point);
    // Files named by the content: selected, remote resources, or paths and file links in its text.
    static bool shortcutContentCarriesFiles(const TextContent& content);
    // Gestures that bypass the toolbar.
    void handleOCRSelectionGesture(const OCRSelectionTriggerActivation& activation,
                                   const SelectionGestureType& gesture);
    void performEditableDoubleTapCombinedPaste(const ClipboardHistoryCombinedPasteAction& action);
    // Another application came to the front: the toolbar it was shown for goes.
    void handleAppActivation(const RunningApplication& application);
    // The clipboard history window, unless paused; the toolbar makes way for it.
    void showClipboardHistoryWindow();

private:
    void registerEntryPointObservers();
    void registerObservers();
    void wireEventMonitor();
    bool shouldProcessEvent(const InputEvent& event);
    void selectionGestureWillBegin();
    void selectionGesture(const SelectionGestureType& gesture, const InputEvent& mouseUp);
    QCoro::Task<void> runStandardToolbarRoute(SelectionGestureType gesture, QPointF mouseUp,
                                              std::optional<SelectionTriggerShortcutFastPath> fastPath,
                                              Instant routeStart, quint64 generation);
    QCoro::Task<std::optional<TextContent>> resolveFinalSelection(FetchResult preliminary,
                                                                  SelectionGestureType gesture);
    QCoro::Task<std::optional<TextContent>> fetchPasteboardSelection(SelectionGestureType gesture);
    QCoro::Task<std::optional<TextContent>> readSelectionByCopy(SelectionGestureType gesture, bool useCommandC);
    static QCoro::Task<std::pair<FetchResult, std::optional<QString>>> defaultPreliminaryRead(
        SelectionGestureType gesture);
    void runShortcutRoute(const QString& identifier, const std::function<void()>& route);
    void diagnosticRecordingDidChange(const Notification& notification);
    // Shows the toolbar for content read by a trigger, or logs that no toolbar is there yet.
    void showToolbarFor(const TextContent& content, const QString& route);
    QCoro::Task<void> runGestureQuickTrigger(QuickTriggerConfig trigger, SelectionGestureType gesture);
    QCoro::Task<void> runPureQuickTrigger(ShortcutRecord shortcut);
    QCoro::Task<void> runQuickPasteToolbarTrigger(SelectionGestureType gesture, std::optional<QString> bundleID,
                                                  std::optional<QuickPasteToolbarFallbackRoute> fallback,
                                                  quint64 generation);
    QCoro::Task<bool> isSelectionEmptyAtGesture(SelectionGestureType gesture);
    void sendQuickPasteShortcut(const ShortcutRecord& shortcut);
    void beep();

    QStringList m_arguments;
    QString m_executablePath;
    PlatformInstaller m_platformInstaller;
    std::shared_ptr<void> m_platform;
    InstanceHandoff* m_handoff = nullptr;
    std::shared_ptr<DesktopPlatformBridge> m_bridge;
    std::unique_ptr<EventMonitor> m_eventMonitor;
    std::unique_ptr<StatusItemController> m_statusItem;
    QPointer<DiagnosticLogsWindow> m_developerWindow;
    std::function<bool()> m_trayAvailable;
    std::optional<QString> m_pendingServiceText;
    SelectionReaders m_selectionReaders;
    quint64 m_gestureGeneration = 0;
    Debouncer m_selectionDebouncer{selectionDebounceDelay};
    Debouncer m_quickTriggerDebouncer{quickTriggerDebounceDelay};
    QuickTriggerServices m_quickTriggerServices;
    // The running quick-paste toolbar task stops when this moved on (a newer click, termination).
    quint64 m_quickPasteToolbarGeneration = 0;
    QSet<QString> m_registeredPureQuickTriggerShortcutHandlerIDs;
    QSet<QString> m_registeredDirectCombinedPasteShortcutHandlerIDs;
    std::optional<SelectionTriggerShortcutFastPath> m_selectionTriggerShortcutFastPath;
    std::optional<ShortcutSelectionGestureCapture> m_shortcutSelectionGestureCapture;
    std::optional<SelectionContext> m_lastShownContext;
    std::optional<QRectF> m_initialWindowFrameForGesture;
    std::optional<QPointF> m_gesturePressPoint;
    QList<NotificationCenter::Token> m_observers;
    int m_exitCode = 0;
    bool m_launched = false;
    bool m_servicesStarted = false;
    bool m_terminated = false;
    // Global shortcut handlers.
    void wireShortcutEventCallbacks();
    bool sharedShortcutHandlersSuppressed() const;
    QSet<QString> m_registeredBasicPanelTriggerShortcutHandlerIDs;
    std::optional<Instant> m_selectionGestureShortcutPrecedenceUntil;  // Scheduler uptime
    struct ShortcutAccessibilityPromptThrottle {
        std::optional<Instant> lastPromptDate;  // Scheduler uptime
    };
    ShortcutAccessibilityPromptThrottle m_shortcutAccessibilityPromptThrottle;
    // Application activation.
    void observeApplicationActivation();
    void stopObservingApplicationActivation();
    std::optional<quint64> m_activationObserver;
};
