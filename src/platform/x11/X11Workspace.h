#pragma once

#include "platform/Workspace.h"

#include <QObject>

#include <xcb/xcb.h>

#include <functional>
#include <map>

class QSocketNotifier;

// Running applications from the window manager's client list and /proc, the frontmost one from
// _NET_ACTIVE_WINDOW, kept in memory as it changes. Changes are watched on an own X connection (PropertyNotify on the root,
// debounced: the active window passes through none on every switch); applications without
// windows are found by a rare listing of /proc (only once a process has started since) that
// looks only at new processes, and their end is told by a pidfd. Opening goes through xdg-open
// and desktop entries, always with an argument vector; revealing through
// org.freedesktop.FileManager1.
class X11Workspace : public QObject, public Workspace {
    Q_OBJECT
public:
    explicit X11Workspace(double processScanSeconds = defaultProcessScanSeconds);
    ~X11Workspace() override;

    QList<RunningApplication> runningApplications() override;
    using Workspace::runningApplications;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(qint32 pid) override;
    bool isTerminated(const RunningApplication& application) override;
    bool activate(const RunningApplication& application) override;
    QIcon icon(const RunningApplication& application) override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    void urlForApplicationToOpen(const QUrl& url, std::function<void(std::optional<QString>)> done) override;
    bool openURL(const QUrl& url) override;
    void openURL(const QUrl& url, OpenOutcome done) override;
    bool openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry) override;
    bool openApplication(const QString& applicationDesktopEntry) override;
    bool activateFileViewerSelecting(const QList<QUrl>& fileUrls) override;
    bool openAccessibilitySettings() override;
    ObserverToken addObserver(Observer observer) override;
    void removeObserver(ObserverToken token) override;

    // The argument vector that opens the accessibility settings: the settings program of a running
    // desktop (XDG_CURRENT_DESKTOP entries) first, else the first one installed; empty when none is.
    static QStringList accessibilitySettingsCommand(const QStringList& currentDesktops,
                                                    const std::function<bool(const QString& program)>& isInstalled);

    // Delay between a root property change and the notifications it causes.
    static constexpr double debounceSeconds = 0.05;
    // Between two listings of /proc, which find applications without windows (one that maps a
    // window is known at once from the client list).
    static constexpr double defaultProcessScanSeconds = 30.0;
    // xdg-open still running this long after its start counts as having opened the URL: without a
    // desktop of its own it runs the application it found in the foreground.
    static constexpr double openOutcomeSeconds = 5.0;
    // What the user reads when xdg-open ended with this exit code (see its manual).
    static QString openFailureReason(const QUrl& url, int exitCode);

private:
    // What a process of ours is, decided once when it is first seen (again while it is young).
    struct Process {
        std::optional<RunningApplication> application;  // set for an application without windows
        bool ours = false;
        bool settled = false;
        QSocketNotifier* exitWatch = nullptr;
    };
    // Lists /proc and looks at new processes only; true when the windowless applications changed.
    bool updateProcesses();
    void watchExit(qint32 pid, Process& process);
    void unwatchExit(Process& process);
    QList<RunningApplication> applications(xcb_connection_t* c) const;
    void readEvents();
    // Reads the active window again and, when it (or the entries) changed, its application.
    void updateFrontmost(bool force);
    static std::optional<RunningApplication> applicationOfActiveWindow(xcb_connection_t* c, xcb_window_t client,
                                                                       const QList<RunningApplication>& known);
    void scheduleRefresh();
    void refresh();
    void post(const QString& name, const RunningApplication& application);

    xcb_connection_t* m_events = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    double m_processScanSeconds;
    quint64 m_debounce = 0;
    quint64 m_processScan = 0;
    std::map<qint32, Process> m_processes;
    quint64 m_entriesGeneration = 0;
    qint64 m_lastPid = -1;    // the newest process id at the last listing
    bool m_unsettled = true;  // some process is to be looked at again
    QList<RunningApplication> m_known;
    qint32 m_activePid = -1;
    // The frontmost application, kept from the active window's changes.
    std::optional<RunningApplication> m_frontmost;
    xcb_window_t m_frontmostWindow = XCB_NONE;
    quint64 m_frontmostEntries = 0;
    bool m_activeFromProperty = false;  // the window manager names the active window (else: the focus)
    std::map<ObserverToken, Observer> m_observers;
    ObserverToken m_nextToken = 1;
};
