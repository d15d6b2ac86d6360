#pragma once

#include "platform/Workspace.h"

#include <QObject>

#include <xcb/xcb.h>

#include <functional>
#include <map>

class QSocketNotifier;

// Running applications from the window manager's client list and /proc, the frontmost one from
// _NET_ACTIVE_WINDOW. Changes are watched on an own X connection (PropertyNotify on the root,
// debounced: the active window passes through none on every switch) and by a slow /proc poll
// for applications without windows. Opening goes through xdg-open and desktop entries, always
// with an argument vector; revealing through org.freedesktop.FileManager1.
class X11Workspace : public QObject, public Workspace {
    Q_OBJECT
public:
    X11Workspace();
    ~X11Workspace() override;

    QList<RunningApplication> runningApplications() override;
    using Workspace::runningApplications;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(qint32 pid) override;
    bool isTerminated(const RunningApplication& application) override;
    bool activate(const RunningApplication& application) override;
    QIcon icon(const RunningApplication& application) override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    std::optional<QString> urlForApplicationToOpen(const QUrl& url) override;
    bool openURL(const QUrl& url) override;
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
    static constexpr double pollSeconds = 2.0;

private:
    void readEvents();
    void scheduleRefresh();
    void refresh();
    void post(const QString& name, const RunningApplication& application);

    xcb_connection_t* m_events = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    quint64 m_debounce = 0;
    quint64 m_poll = 0;
    QList<RunningApplication> m_known;
    qint32 m_activePid = -1;
    std::map<ObserverToken, Observer> m_observers;
    ObserverToken m_nextToken = 1;
};
