#include "diagnostics/events/DiagnosticSnapshotEvents.h"

#include <QStringList>
#include <QSysInfo>

#include "diagnostics/BuildInfo.h"
#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logOwn(const char* category, F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), category, std::nullopt, true);
}
}  // namespace

QString DiagnosticSnapshotEvents::applicationVersion()
{
    const QString version = QStringLiteral(QUIVYX_VERSION_STRING);
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString DiagnosticSnapshotEvents::applicationBuild()
{
    const QString build = QStringLiteral(QUIVYX_BUILD_STRING);
    return build.isEmpty() ? QStringLiteral("unknown") : build;
}

QString DiagnosticSnapshotEvents::systemVersion()
{
    return QSysInfo::prettyProductName();
}

bool DiagnosticSnapshotEvents::announcesRecordingStart(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QStringLiteral("isRecording"));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString DiagnosticSnapshotEvents::applicationLineMessage(const ApplicationState& s)
{
    return QStringLiteral("DIAGNOSTIC-SNAPSHOT appVersion=") + s.appVersion + QStringLiteral(" build=") + s.build +
           QStringLiteral(" macOS=") + s.systemVersion + QStringLiteral(" quivyxEnabled=") + boolText(s.quivyxEnabled) +
           QStringLiteral(" axTrusted=") + boolText(s.axTrusted) + QStringLiteral(" basicMode=") +
           boolText(!s.axTrusted) + QStringLiteral(" frontmostBundle=") + optionalText(s.frontmostBundle);
}

QString DiagnosticSnapshotEvents::eventMonitorLineMessage(const EventMonitorState& s)
{
    return QStringLiteral("DIAGNOSTIC-SNAPSHOT axTrusted=") + boolText(s.axTrusted) + QStringLiteral(" paused=") +
           boolText(s.paused) + QStringLiteral(" mouseDownMonitor=") + boolText(s.mouseDownMonitor) +
           QStringLiteral(" mouseDraggedMonitor=") + boolText(s.mouseDraggedMonitor) +
           QStringLiteral(" mouseUpMonitor=") + boolText(s.mouseUpMonitor) + QStringLiteral(" flagsMonitor=") +
           boolText(s.flagsMonitor) + QStringLiteral(" keyDownMonitor=") + boolText(s.keyDownMonitor) +
           QStringLiteral(" pendingGesture=") + boolText(s.pendingGesture) + QStringLiteral(" pendingOCR=") +
           boolText(s.pendingOCR) + QStringLiteral(" visualOverlay={") + s.visualOverlay + QLatin1Char('}');
}

QString DiagnosticSnapshotEvents::shortcutLineMessage(const ShortcutManagerState& s)
{
    QStringList entries;
    for (const auto& [identifier, shortcut] : s.registeredShortcuts)
        entries << identifier + QLatin1Char('=') + shortcutLogDescription(shortcut);
    entries.sort();
    return QStringLiteral("DIAGNOSTIC-SNAPSHOT axTrusted=") + boolText(s.axTrusted) + QStringLiteral(" carbonActive=") +
           boolText(s.carbonActive) + QStringLiteral(" nseventActive=") + boolText(s.nseventActive) +
           QStringLiteral(" modifierFallback=") + boolText(s.modifierFallback) +
           QStringLiteral(" registeredShortcuts=") + QString::number(s.registeredShortcuts.size()) +
           QStringLiteral(" handlers=") + QString::number(s.handlerCount) + QStringLiteral(" shortcuts=[") +
           entries.join(QLatin1Char(';')) + QLatin1Char(']');
}

QString DiagnosticSnapshotEvents::toolbarLineMessage(const ToolbarCoordinatorState& s)
{
    return QStringLiteral("DIAGNOSTIC-SNAPSHOT presenterReady=") + boolText(s.presenterReady) +
           QStringLiteral(" hasContent=") + boolText(s.hasContent) + QStringLiteral(" pendingShowTask=") +
           boolText(s.pendingShowTask);
}

void DiagnosticSnapshotEvents::applicationLine(const ApplicationState& state)
{
    logOwn("DiagnosticSession", [=] { return applicationLineMessage(state); });
}

void DiagnosticSnapshotEvents::eventMonitorLine(const EventMonitorState& state)
{
    logOwn("EventMonitor", [=] { return eventMonitorLineMessage(state); });
}

void DiagnosticSnapshotEvents::shortcutLine(const ShortcutManagerState& state)
{
    logOwn("ShortcutTrace", [=] { return shortcutLineMessage(state); });
}

void DiagnosticSnapshotEvents::toolbarLine(const ToolbarCoordinatorState& state)
{
    logOwn("ToolbarCoordinator", [=] { return toolbarLineMessage(state); });
}

void DiagnosticSnapshotEvents::recordingStarted(const QString& sessionID)
{
    logOwn("DiagnosticSession", [=] { return QStringLiteral("DIAGNOSTIC-RECORDING started. session=") + sessionID; });
}

void DiagnosticSnapshotEvents::recordingAutoStartedForCheckup(const QString& sessionID)
{
    logOwn("DiagnosticSession", [=] {
        return QStringLiteral("DIAGNOSTIC-RECORDING auto-started for clipboard iCloud checkup. session=") + sessionID;
    });
}

void DiagnosticSnapshotEvents::recordingStoppedByUser()
{
    logOwn("DiagnosticSession", [] { return QStringLiteral("DIAGNOSTIC-RECORDING stopped by user."); });
}

void DiagnosticSnapshotEvents::checkupRequested()
{
    logOwn("DiagnosticSession",
           [] { return QStringLiteral("DIAGNOSTIC-CHECKUP requested=clipboard-icloud source=developer-panel"); });
}
