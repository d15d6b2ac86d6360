#include "platform/fake/FakeWorkspace.h"

#include <QFileInfo>

RunningApplication FakeWorkspace::makeApplication(qint32 pid, const QString& bundleIdentifier, const QString& name,
                                                  ActivationPolicy policy) {
    RunningApplication application;
    application.processIdentifier = pid;
    if (!bundleIdentifier.isEmpty()) application.bundleIdentifier = bundleIdentifier;
    application.linuxIdentity = bundleIdentifier;
    application.localizedName = name.isEmpty() ? bundleIdentifier : name;
    application.executablePath = QStringLiteral("/usr/bin/") + application.localizedName.toLower();
    application.activationPolicy = policy;
    return application;
}

RunningApplication* FakeWorkspace::find(qint32 pid) {
    for (auto& application : applications_)
        if (application.processIdentifier == pid) return &application;
    return nullptr;
}

QList<RunningApplication> FakeWorkspace::runningApplications() {
    QList<RunningApplication> list = applications_;
    for (auto& application : list) application.isActive = frontmost_ == application.processIdentifier;
    return list;
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
    if (!frontmost_) return std::nullopt;
    return runningApplication(*frontmost_);
}

std::optional<RunningApplication> FakeWorkspace::runningApplication(qint32 pid) {
    if (auto* application = find(pid)) {
        RunningApplication copy = *application;
        copy.isActive = frontmost_ == pid;
        return copy;
    }
    return std::nullopt;
}

bool FakeWorkspace::isTerminated(const RunningApplication& application) {
    const RunningApplication* running = find(application.processIdentifier);
    return !running || running->processStartTime != application.processStartTime;
}

bool FakeWorkspace::activate(const RunningApplication& application) {
    activated_.append(application.processIdentifier);
    if (!find(application.processIdentifier)) return false;
    setFrontmost(application.processIdentifier);
    return true;
}

QIcon FakeWorkspace::icon(const RunningApplication&) { return {}; }

std::optional<QString> FakeWorkspace::urlForApplication(const QString& bundleIdentifier) {
    if (appURLs_.contains(bundleIdentifier)) return appURLs_.value(bundleIdentifier);
    return std::nullopt;
}

std::optional<QString> FakeWorkspace::urlForApplicationToOpen(const QUrl& url) {
    const QString key = url.isLocalFile() ? QFileInfo(url.toLocalFile()).suffix().toLower() : url.scheme();
    if (defaults_.contains(key)) return defaults_.value(key);
    return std::nullopt;
}

bool FakeWorkspace::openURL(const QUrl& url) {
    opened_.append({{url}, {}});
    return openSucceeds_;
}

bool FakeWorkspace::openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry) {
    opened_.append({urls, applicationDesktopEntry});
    return openSucceeds_;
}

bool FakeWorkspace::openApplication(const QString& applicationDesktopEntry) {
    opened_.append({{}, applicationDesktopEntry});
    return openSucceeds_;
}

bool FakeWorkspace::activateFileViewerSelecting(const QList<QUrl>& fileUrls) {
    revealed_.append(fileUrls);
    return openSucceeds_;
}

bool FakeWorkspace::openAccessibilitySettings() {
    ++accessibilitySettingsOpened_;
    return accessibilitySettingsAvailable_;
}

Workspace::ObserverToken FakeWorkspace::addObserver(Observer observer) {
    const ObserverToken token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void FakeWorkspace::removeObserver(ObserverToken token) { observers_.erase(token); }

void FakeWorkspace::post(const QString& name, const RunningApplication& application) {
    std::vector<ObserverToken> tokens;
    for (const auto& [token, observer] : observers_) tokens.push_back(token);
    for (ObserverToken token : tokens) {
        auto it = observers_.find(token);
        if (it == observers_.end()) continue;
        Observer observer = it->second;
        observer(name, application);
    }
}

void FakeWorkspace::launch(const RunningApplication& application) {
    applications_.append(application);
    post(didLaunchApplicationNotification, application);
}

void FakeWorkspace::terminate(qint32 pid) {
    auto* application = find(pid);
    if (!application) return;
    RunningApplication gone = *application;
    gone.isTerminated = true;
    gone.isActive = false;
    applications_.removeIf([pid](const RunningApplication& a) { return a.processIdentifier == pid; });
    if (frontmost_ == pid) frontmost_.reset();
    post(didTerminateApplicationNotification, gone);
}

void FakeWorkspace::setFrontmost(std::optional<qint32> pid, bool notify) {
    if (frontmost_ == pid) return;
    const std::optional<qint32> previous = frontmost_;
    frontmost_ = pid;
    if (!notify) return;
    if (previous) {
        if (auto old = runningApplication(*previous)) post(didDeactivateApplicationNotification, *old);
    }
    if (pid) {
        if (auto now = runningApplication(*pid)) post(didActivateApplicationNotification, *now);
    }
}
