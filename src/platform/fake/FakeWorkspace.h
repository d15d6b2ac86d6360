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
    std::optional<QString> urlForApplicationToOpen(const QUrl& url) override;
    bool openURL(const QUrl& url) override;
    bool openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry) override;
    bool openApplication(const QString& applicationDesktopEntry) override;
    bool activateFileViewerSelecting(const QList<QUrl>& fileUrls) override;
    bool openAccessibilitySettings() override;
    ObserverToken addObserver(Observer observer) override;
    void removeObserver(ObserverToken token) override;

    // Scripting. A convenience application: regular, with the identifier as name when none given.
    static RunningApplication makeApplication(qint32 pid, const QString& bundleIdentifier, const QString& name = {},
                                              ActivationPolicy policy = ActivationPolicy::regular);
    void setApplications(const QList<RunningApplication>& applications) { applications_ = applications; }
    void launch(const RunningApplication& application);      // posts the launch notification
    void terminate(qint32 pid);                              // posts the terminate notification
    void setFrontmost(std::optional<qint32> pid, bool notify = true);  // posts deactivate / activate
    void setApplicationURL(const QString& bundleIdentifier, const QString& desktopEntry) { appURLs_[bundleIdentifier] = desktopEntry; }
    void setDefaultApplication(const QString& schemeOrSuffix, const QString& desktopEntry) { defaults_[schemeOrSuffix] = desktopEntry; }
    void setOpenSucceeds(bool succeeds) { openSucceeds_ = succeeds; }
    // Whether a settings program for accessibility is "installed" (the answer of the call).
    void setAccessibilitySettingsAvailable(bool available) { accessibilitySettingsAvailable_ = available; }
    int accessibilitySettingsOpenCount() const { return accessibilitySettingsOpened_; }

    struct OpenRequest {
        QList<QUrl> urls;
        QString application;  // empty: the default application
    };
    QList<OpenRequest> openRequests() const { return opened_; }
    QList<QList<QUrl>> revealed() const { return revealed_; }
    QList<qint32> activated() const { return activated_; }
    int observerCount() const { return int(observers_.size()); }

private:
    void post(const QString& name, const RunningApplication& application);
    RunningApplication* find(qint32 pid);

    QList<RunningApplication> applications_;
    std::optional<qint32> frontmost_;
    QMap<QString, QString> appURLs_;
    QMap<QString, QString> defaults_;
    bool openSucceeds_ = true;
    bool accessibilitySettingsAvailable_ = true;
    int accessibilitySettingsOpened_ = 0;
    QList<OpenRequest> opened_;
    QList<QList<QUrl>> revealed_;
    QList<qint32> activated_;
    std::map<ObserverToken, Observer> observers_;
    ObserverToken nextToken_ = 1;
};
