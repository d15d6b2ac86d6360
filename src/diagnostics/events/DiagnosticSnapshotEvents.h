#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "settings/ShortcutRecord.h"

// The snapshot written into a new recording session and the developer window's own recording
// events. All name the program as source.
class DiagnosticSnapshotEvents {
public:
    struct ApplicationState {
        QString appVersion;
        QString build;
        QString systemVersion;
        bool quivyxEnabled = false;
        bool axTrusted = false;
        std::optional<QString> frontmostBundle;
    };
    struct EventMonitorState {
        bool axTrusted = false;
        bool paused = false;
        bool mouseDownMonitor = false;
        bool mouseDraggedMonitor = false;
        bool mouseUpMonitor = false;
        bool flagsMonitor = false;
        bool keyDownMonitor = false;
        bool pendingGesture = false;
        bool pendingOCR = false;
        QString visualOverlay;  // runtime-state text
    };
    struct ShortcutManagerState {
        bool axTrusted = false;
        bool carbonActive = false;
        bool nseventActive = false;
        bool modifierFallback = false;
        QList<QPair<QString, ShortcutRecord>> registeredShortcuts;
        int handlerCount = 0;
    };
    struct ToolbarCoordinatorState {
        bool presenterReady = false;
        bool hasContent = false;
        bool pendingShowTask = false;
    };

    // The build's version and commit, from the build system.
    static QString applicationVersion();
    static QString applicationBuild();
    // The operating system as a record names it: the distribution's pretty name.
    static QString systemVersion();
    // The snapshot is written only for a change notification whose "isRecording" is the Boolean true.
    static bool announcesRecordingStart(const QVariantMap& userInfo);

    static void applicationLine(const ApplicationState& state);
    static void eventMonitorLine(const EventMonitorState& state);
    static void shortcutLine(const ShortcutManagerState& state);
    static void toolbarLine(const ToolbarCoordinatorState& state);

    static void recordingStarted(const QString& sessionID);
    static void recordingAutoStartedForCheckup(const QString& sessionID);
    static void recordingStoppedByUser();
    static void checkupRequested();

    static QString applicationLineMessage(const ApplicationState& state);
    static QString eventMonitorLineMessage(const EventMonitorState& state);
    static QString shortcutLineMessage(const ShortcutManagerState& state);
    static QString toolbarLineMessage(const ToolbarCoordinatorState& state);
};
