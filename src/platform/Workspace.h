#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <optional>

// Whether an application is one the user works with (it has windows), a background helper with
// an occasional window (a tray tool), or a process with no user interface.
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    qint32 processIdentifier = -1;
    // The application's identity: its desktop-entry id when one is found, else its WM_CLASS
    // class; well-known applications carry the identifier the built-in rules use for them.
    std::optional<QString> bundleIdentifier;
    QString linuxIdentity;  // the identity before aliasing (desktop-entry id or WM_CLASS class)
    QString localizedName;
    QString executablePath;
    QString desktopEntryPath;  // the application's "bundle": its .desktop file, when found
    QString iconName;          // icon-theme name or absolute path
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    bool isActive = false;
    bool isTerminated = false;     // as of when this record was made; ask Workspace::isTerminated later
    quint64 processStartTime = 0;  // tells a reused process id apart (0: unknown)

    bool operator==(const RunningApplication& other) const { return processIdentifier == other.processIdentifier; }
};

class Workspace {
public:
    using ObserverToken = quint64;
    // Called on the main thread with the notification name and the application it is about.
    using Observer = std::function<void(const QString& name, const RunningApplication& application)>;

    static inline const QString didLaunchApplicationNotification =
        QStringLiteral("NSWorkspaceDidLaunchApplicationNotification");
    static inline const QString didTerminateApplicationNotification =
        QStringLiteral("NSWorkspaceDidTerminateApplicationNotification");
    static inline const QString didActivateApplicationNotification =
        QStringLiteral("NSWorkspaceDidActivateApplicationNotification");
    static inline const QString didDeactivateApplicationNotification =
        QStringLiteral("NSWorkspaceDidDeactivateApplicationNotification");

    virtual ~Workspace() = default;

    // The user's running applications in launch order, windowless ones included.
    virtual QList<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The application that owns the menu bar: the frontmost one.
    virtual std::optional<RunningApplication> menuBarOwningApplication() { return frontmostApplication(); }
    virtual std::optional<RunningApplication> runningApplication(qint32 pid) = 0;
    virtual QList<RunningApplication> runningApplications(const QString& bundleIdentifier);
    // Whether the application of this record has quit since (a new process with its id is another one).
    virtual bool isTerminated(const RunningApplication& application) = 0;

    // Brings the application's most recent window forward; false when it has none.
    virtual bool activate(const RunningApplication& application) = 0;
    virtual QIcon icon(const RunningApplication& application) = 0;

    // The desktop entry of an installed application, found by identity.
    virtual std::optional<QString> urlForApplication(const QString& bundleIdentifier) = 0;
    // The desktop entry of the application that opens a URL by default, told to `done` on the main
    // thread (asking the desktop takes a process of its own).
    virtual void urlForApplicationToOpen(const QUrl& url, std::function<void(std::optional<QString>)> done) = 0;
    // Opens in the default application. False when nothing could be started.
    virtual bool openURL(const QUrl& url) = 0;
    // The same, telling `done` on the main thread whether the desktop opened it: none, or the
    // reason it could not, for the user.
    using OpenOutcome = std::function<void(std::optional<QString> failure)>;
    virtual void openURL(const QUrl& url, OpenOutcome done);
    // Opens several URLs with the application of a desktop entry, in one start.
    virtual bool openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry) = 0;
    // Opens an application by its desktop entry with no arguments.
    virtual bool openApplication(const QString& applicationDesktopEntry) = 0;
    // Shows the files selected in the file manager.
    virtual bool activateFileViewerSelecting(const QList<QUrl>& fileUrls) = 0;
    // Opens the desktop's accessibility settings, where the user switches assistive technologies
    // on (we never do that for them). False when no such settings program is installed.
    virtual bool openAccessibilitySettings() = 0;

    virtual ObserverToken addObserver(Observer observer) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};
