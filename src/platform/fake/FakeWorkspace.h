#pragma once

#include "platform/Workspace.h"

#include <QMap>

#include <map>

// Running applications placed by the test; launches, quits and activations the test performs
// reach the observers synchronously, like the real workspace's notifications on the main thread.
// Everything the code asks the workspace to open, reveal or activate is recorded.
class FakeWorkspace : public Workspace {
public:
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

    // Scripting. A convenience application: regular, with the identifier as name when none given.
    static RunningApplication makeApplication(qint32 pid, const QString& bundleIdentifier, const QString& name = {},
                                              ActivationPolicy policy = ActivationPolicy::regular);
    void setApplications(const QList<RunningApplication>& applications) { m_applications = applications; }
    void launch(const RunningApplication& application);                // posts the launch notification
    void terminate(qint32 pid);                                        // posts the terminate notification
    void setFrontmost(std::optional<qint32> pid, bool notify = true);  // posts deactivate / activate
    void setApplicationURL(const QString& bundleIdentifier, const QString& desktopEntry)
    {
        m_appURLs[bundleIdentifier] = desktopEntry;
    }
    void setDefaultApplication(const QString& schemeOrSuffix, const QString& desktopEntry)
    {
        m_defaults[schemeOrSuffix] = desktopEntry;
    }
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }
    // What a failed open says (the desktop's reason).
    void setOpenFailureReason(const QString& reason) { m_openFailureReason = reason; }
    // Whether a settings program for accessibility is "installed" (the answer of the call).
    void setAccessibilitySettingsAvailable(bool available) { m_accessibilitySettingsAvailable = available; }
    int accessibilitySettingsOpenCount() const { return m_accessibilitySettingsOpened; }

    struct OpenRequest {
        QList<QUrl> urls;
        QString application;  // empty: the default application
    };
    QList<OpenRequest> openRequests() const { return m_opened; }
    QList<QList<QUrl>> revealed() const { return m_revealed; }
    QList<qint32> activated() const { return m_activated; }
    int observerCount() const { return int(m_observers.size()); }

private:
    void post(const QString& name, const RunningApplication& application);
    RunningApplication* find(qint32 pid);

    QList<RunningApplication> m_applications;
    std::optional<qint32> m_frontmost;
    QMap<QString, QString> m_appURLs;
    QMap<QString, QString> m_defaults;
    bool m_openSucceeds = true;
    QString m_openFailureReason = QStringLiteral("No application is set up to open it.");
    bool m_accessibilitySettingsAvailable = true;
    int m_accessibilitySettingsOpened = 0;
    QList<OpenRequest> m_opened;
    QList<QList<QUrl>> m_revealed;
    QList<qint32> m_activated;
    std::map<ObserverToken, Observer> m_observers;
    ObserverToken m_nextToken = 1;
};
