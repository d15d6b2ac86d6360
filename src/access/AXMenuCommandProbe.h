#pragma once

#include "access/EditableTextInputDetection.h"
#include "foundation/Async.h"
#include "foundation/Queues.h"
#include "platform/AccessibilityService.h"
#include "settings/SystemMenuItem.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

enum class AXCommandAvailability { enabled, disabled, unknown };
QString toString(AXCommandAvailability);

struct AXEditCommandAvailability {
    AXCommandAvailability copy = AXCommandAvailability::unknown;
    AXCommandAvailability cut = AXCommandAvailability::unknown;
    AXCommandAvailability paste = AXCommandAvailability::unknown;
    bool operator==(const AXEditCommandAvailability&) const = default;
};

// `refused`: not pressed because the focused window is a terminal or cannot be identified; no key
// chord may stand in for it either.
enum class MenuCommandPressResult { pressed, pressTimedOut, notPerformed, refused };

// Finds the Edit menu of a process through the accessibility interface, reads whether Copy, Cut
// and Paste are enabled (independently of the interface language), keeps the answer 2 s, and
// presses items. An actor: all its work runs on its own queue, one operation at a time in order of
// arrival, so callers await it instead of blocking while an application is slow to answer; each
// call on an element waits at most 0.75 s for the application.
class AXMenuCommandProbe {
public:
    struct CommandLookup {
        QMap<SystemMenuItem, AXCommandAvailability> states;
        QMap<SystemMenuItem, AXElementRef> elements;
        QMap<SystemMenuItem, QString> actions;  // the action that performs it; none: "AXPress"
    };

    static constexpr float messagingTimeout = 0.75f;
    static constexpr double preflightLifetime = 2.0;
    static const QList<SystemMenuItem>& editCommands();

    static AXMenuCommandProbe& shared();
    AXMenuCommandProbe();
    AXMenuCommandProbe(const AXMenuCommandProbe&) = delete;
    AXMenuCommandProbe& operator=(const AXMenuCommandProbe&) = delete;

    // Runs fn(probe) on the probe's queue after every operation submitted before it; the awaiting
    // coroutine resumes on its own thread with fn's result.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, AXMenuCommandProbe&>>
    {
        return runOn(m_queue, [this, fn = std::move(fn)]() mutable { return fn(*this); });
    }
    bool isCurrent() const { return m_queue.isCurrent(); }

    // On the probe's queue only.
    AXEditCommandAvailability preflightEditCommands(qint32 pid);
    MenuCommandPressResult pressPreflightedCommand(SystemMenuItem command, qint32 pid);
    // The Edit menu's items; where its Cut is not enabled, the focused editable text with a
    // selection stands for an enabled Cut (performed by its "AXCut").
    CommandLookup lookupEditCommands(qint32 pid);
    const AXFocusedTextInputProbe& focusedTextInputProbe() const { return m_focusedTextInputProbe; }

    static CommandLookup unknownLookup();
    static CommandLookup disabledLookup();
    static MenuCommandPressResult pressCommand(SystemMenuItem command, const CommandLookup& lookup);

    // Tests: forgets every preflight (waits for the queue).
    void clearCache();

private:
    static CommandLookup lookupMenuCommands(qint32 pid);
    static std::optional<AXElementRef> focusedCuttableText(qint32 pid);

    AXFocusedTextInputProbe m_focusedTextInputProbe;
    QHash<qint32, QPair<CommandLookup, QDateTime>> m_preflightLookups;
    SerialQueue m_queue;
};
