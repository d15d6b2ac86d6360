#pragma once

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

enum class MenuCommandPressResult { pressed, pressTimedOut, notPerformed };

// Finds the Edit menu of a process through the accessibility interface, reads whether Copy, Cut
// and Paste are enabled (independently of the interface language), keeps the answer 2 s, and
// presses items. Runs on the main thread, one operation at a time; each call on an element waits
// at most 0.75 s for the application.
class AXMenuCommandProbe {
public:
    struct CommandLookup {
        QMap<SystemMenuItem, AXCommandAvailability> states;
        QMap<SystemMenuItem, AXElementRef> elements;
    };

    static constexpr float messagingTimeout = 0.75f;
    static constexpr double preflightLifetime = 2.0;
    static const QList<SystemMenuItem>& editCommands();

    static AXMenuCommandProbe& shared();

    AXEditCommandAvailability preflightEditCommands(qint32 pid);
    MenuCommandPressResult pressPreflightedCommand(SystemMenuItem command, qint32 pid);
    CommandLookup lookupEditCommands(qint32 pid);
    static CommandLookup unknownLookup();
    static CommandLookup disabledLookup();
    static MenuCommandPressResult pressCommand(SystemMenuItem command, const CommandLookup& lookup);

    void clearCache() { m_preflightLookups.clear(); }

private:
    QHash<qint32, QPair<CommandLookup, QDateTime>> m_preflightLookups;
};
