#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

#include "appconfig/ShortcutMatching.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "platform/InputMonitor.h"
#include "plugins/model/PluginExtensionKind.h"
#include "settings/ShortcutRecord.h"
#include "shortcuts/SelectionTriggerShortcutDeferralStore.h"
#include "shortcuts/model/ShortcutMatchingRules.h"
#include "shortcuts/model/GlobalShortcutIdentifiers.h"

class AppConfigManager;
class CarbonHotkeyManager;
class PreferencesManager;

// The last dispatch that passed the duplicate check across backends.
struct GlobalShortcutRecentDispatch {
    QStringList identifiers;
    ShortcutRecord shortcut;
    QString source;
    Instant completedAt;  // Scheduler uptime
    bool operator==(const GlobalShortcutRecentDispatch&) const = default;
};

// One of several handlers that share an input, as the application's resolver sees it.
struct ShortcutContextActionCandidate {
    QString identifier;
    std::optional<PluginExtensionKind> extensionKind;
    bool isAvailable = false;
    bool operator==(const ShortcutContextActionCandidate&) const = default;
};

// Every global shortcut of the system: collects the shortcut of each handler identifier from the
// settings and the per-application configuration, watches the keyboard through system hot keys,
// the global key monitors (while trusted) or a poll of the modifier keys (while not), matches,
// de-duplicates, confirms and finally runs the handlers behind the enabled switch. Main thread.
class GlobalShortcutManager {
public:
    using Handler = std::function<void()>;
    // The same work as a handler's, as a task the manager can wait for.
    using AwaitableHandler = std::function<QCoro::Task<>()>;

    // What the manager needs from outside; tests pass their own.
    struct Environment {
        PreferencesManager* preferences = nullptr;
        AppConfigManager* appConfig = nullptr;
        CarbonHotkeyManager* carbon = nullptr;
        InputMonitor* inputMonitor = nullptr;
        std::function<bool()> isAccessibilityTrusted;
        std::function<std::optional<QString>()> frontmostBundleIdentifier;
        static Environment standard();
    };

    struct ShortcutMatch {
        QString identifier;
        ShortcutRecord shortcut;
        bool operator==(const ShortcutMatch&) const = default;
    };
    static QStringList identifiersOf(const QList<ShortcutMatch>& matches)
    {
        QStringList identifiers;
        for (const auto& match : matches) identifiers << match.identifier;
        return identifiers;
    }
    struct CarbonShortcutGroup {
        QString registrationIdentifier;
        ShortcutRecord shortcut;
        QList<ShortcutMatch> targetMatches;
        bool operator==(const CarbonShortcutGroup&) const = default;
    };
    struct PendingModifierOnlyShortcutConfirmation {
        QStringList identifiers;
        ModifierOnlyShortcutConfirmationState confirmationState;
        Instant createdAt;  // Scheduler uptime
    };
    struct PendingShortcutTapSequence {
        QStringList identifiers;
        ShortcutTapSequenceState state;
        bool operator==(const PendingShortcutTapSequence&) const = default;
    };

    static constexpr double duplicateDispatchWindow = 0.12;
    static constexpr double tapWindow = 0.45;
    static constexpr double modifierOnlyConfirmationTimeout = 0.45;
    static constexpr double pollInterval = 1.0 / 60.0;

    static GlobalShortcutManager& shared();
    explicit GlobalShortcutManager(Environment environment);
    ~GlobalShortcutManager();
    GlobalShortcutManager(const GlobalShortcutManager&) = delete;
    GlobalShortcutManager& operator=(const GlobalShortcutManager&) = delete;

    // Policies installed by the application before the first reload; absent ones answer false,
    // and without a resolver every runnable handler runs.
    std::function<bool(const ShortcutRecord& shortcut, const QStringList& identifiers, const QString& source)>
        selectionTriggerDeferralPredicate;
    std::function<bool(const ShortcutRecord& shortcut, const QStringList& identifiers)>
        basicPanelTriggerPrecedencePredicate;
    std::function<QCoro::Task<QStringList>(QStringList identifiers, ShortcutRecord shortcut, QString source)>
        shortcutCandidateResolver;

    // MARK: Registration and handlers
    void setHandler(const QString& identifier, Handler handler);
    // Handlers chosen together by the resolver run one after another, each awaited: their
    // selection reads would otherwise meet and the second be refused.
    void setHandler(const QString& identifier, Handler handler, AwaitableHandler awaitable);
    void removeHandler(const QString& identifier)
    {
        m_handlers.remove(identifier);
        m_awaitableHandlers.remove(identifier);
    }
    void reloadRegisteredShortcuts();
    void shortcutsDidChange();
    void accessibilityDidChange();
    void invokeHandler(const QString& identifier, const QString& source);
    static bool isActionShortcutIdentifier(const QString& identifier)
    {
        return ::isActionShortcutIdentifier(identifier);
    }
    // The display server's time of the input being dispatched now (ms), for bringing a window forward.
    quint32 currentInputServerTime() const { return m_inputServerTime; }

    // MARK: Hot-key backend
    void startCarbonBackend(bool modifierOnlyFallbackEnabled);
    QList<CarbonShortcutGroup> buildCarbonShortcutGroups() const;
    void handleCarbonShortcut(const QString& registrationIdentifier, const QList<ShortcutMatch>& targetMatches,
                              const ShortcutRecord& shortcut);
    static QString carbonShortcutGroupKey(const ShortcutRecord& shortcut);

    // MARK: Matching
    QList<ShortcutMatch> filterCarbonTargetsBySide(const QList<ShortcutMatch>& targets, quint16 groupKeyCode,
                                                   quint64 groupFlags);
    QList<ShortcutMatch> resolveShortcutPriority(const QList<ShortcutMatch>& candidates) const;
    void logUnmatchedKeyDown(quint16 keyCode, quint64 flags) const;

    // MARK: Dispatch
    void dispatchShortcut(const QStringList& identifiers, const ShortcutRecord& shortcut, const QString& source);
    QStringList runnableIdentifiers(const QStringList& identifiers) const;
    void runHandlers(const QStringList& identifiers, const ShortcutRecord& shortcut, const QString& source);
    bool isClaimedBySelectionTrigger(const ShortcutRecord& shortcut, const QStringList& identifiers,
                                     const QString& source);
    void deferShortcutForSelectionTrigger(const ShortcutRecord& shortcut, const QString& reason);
    void beginModifierOnlyConfirmation(const QStringList& identifiers, const ShortcutRecord& shortcut);
    void completeModifierOnlyConfirmation();
    void cancelModifierOnlyConfirmation();
    void clearPendingTapSequence();
    static QStringList selectContextActionCandidates(const QList<ShortcutContextActionCandidate>& candidates,
                                                     std::optional<PluginExtensionKind> preferredKind);

    // MARK: Key monitors and modifier polling
    void startEventMonitorBackend();
    void stopEventMonitorBackend();
    void handleKeyDown(const InputEvent& event);
    void handleFlagsChanged(const InputEvent& event);
    void startCarbonModifierOnlyFallback(const QList<CarbonShortcutGroup>& groups);
    void stopCarbonModifierOnlyFallback();
    void pollCarbonModifierState();
    void handleCarbonModifierChange(quint16 keyCode, quint64 flags, const QList<quint16>& held, bool pressed);

    // MARK: State (read by tests and the shortcut overview)
    const QMap<QString, ShortcutRecord>& registeredShortcuts() const { return m_registeredShortcuts; }
    bool hasHandler(const QString& identifier) const { return m_handlers.contains(identifier); }
    bool isUsingCarbonBackend() const { return m_isUsingCarbonBackend; }
    bool isUsingNSEventBackend() const { return m_isUsingNSEventBackend; }
    const QList<quint16>& activeModifierKeyCodes() const { return m_activeModifierKeyCodes; }
    quint64 activeModifierFlags() const { return m_activeModifierFlags; }
    const std::optional<PendingModifierOnlyShortcutConfirmation>& pendingModifierOnlyShortcutConfirmation() const
    {
        return m_pendingModifierOnlyShortcutConfirmation;
    }
    const std::optional<PendingShortcutTapSequence>& pendingShortcutTapSequence() const
    {
        return m_pendingShortcutTapSequence;
    }
    const QList<CarbonShortcutGroup>& carbonModifierOnlyShortcutGroups() const
    {
        return m_carbonModifierOnlyShortcutGroups;
    }
    bool isModifierPollRunning() const { return m_carbonModifierOnlyFallbackTimer != 0; }

private:
    void restartCarbonBackend(bool modifierOnlyFallbackEnabled);
    void unregisterCarbonGroups();
    QList<ShortcutMatch> collectCandidates(const std::function<bool(const ShortcutRecord&)>& rule) const;
    std::optional<ShortcutRecord> heldBypassShortcut(quint64 flags, const QList<quint16>& held,
                                                     std::optional<QString>* bundleID) const;
    PhysicalModifierState physicalModifierState(const QList<quint16>& previous) const;
    bool advancePendingConfirmation(quint64 flags, const QList<quint16>& held, bool pollingPath);
    QCoro::Task<> resolveAndInvoke(QStringList runnable, ShortcutRecord shortcut, QString source);
    bool admitsHandler(const QString& identifier, const QString& source) const;
    Instant uptime() const;

    Environment m_environment;
    QMap<QString, Handler> m_handlers;
    QMap<QString, AwaitableHandler> m_awaitableHandlers;
    InputMonitor::Token m_globalMonitor = 0;
    InputMonitor::Token m_globalFlagsMonitor = 0;
    QMap<QString, ShortcutRecord> m_registeredShortcuts;
    bool m_isUsingCarbonBackend = false;
    bool m_isUsingNSEventBackend = false;
    QList<quint16> m_activeModifierKeyCodes;
    quint64 m_activeModifierFlags = 0;
    std::optional<PendingModifierOnlyShortcutConfirmation> m_pendingModifierOnlyShortcutConfirmation;
    Scheduler::Handle m_modifierOnlyShortcutConfirmationWorkItem = 0;
    std::optional<PendingShortcutTapSequence> m_pendingShortcutTapSequence;
    Scheduler::Handle m_shortcutTapSequenceWorkItem = 0;
    SelectionTriggerShortcutDeferralStore m_selectionTriggerShortcutDeferrals;
    QList<CarbonShortcutGroup> m_carbonModifierOnlyShortcutGroups;
    Scheduler::Handle m_carbonModifierOnlyFallbackTimer = 0;
    bool m_carbonModifierOnlyFallbackEnabled = false;
    std::optional<GlobalShortcutRecentDispatch> m_recentCompletedShortcutDispatch;
    // The hot keys this manager registered, so a restart removes only those.
    QStringList m_carbonRegistrationIdentifiers;
    quint32 m_inputServerTime = 0;
    std::vector<NotificationObservation> m_observations;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
