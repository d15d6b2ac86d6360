#include "platform/fake/FakeWorkspace.h"

#include <QFileInfo>

RunningApplication FakeWorkspace::makeApplication(qint32 pid, const QString& bundleIdentifier, const QString& name,
                                                  ActivationPolicy policy)
{
    RunningApplication application;
    application.processIdentifier = pid;
    if (!bundleIdentifier.isEmpty()) application.bundleIdentifier = bundleIdentifier;
    application.linuxIdentity = bundleIdentifier;
    application.localizedName = name.isEmpty() ? bundleIdentifier : name;
    application.executablePath = QStringLiteral("/usr/bin/") + application.localizedName.toLower();
    application.activationPolicy = policy;
    return application;
}

RunningApplication* FakeWorkspace::find(qint32 pid)
{
    for (auto& application : m_applications)
        if (application.processIdentifier == pid) return &application;
    return nullptr;
}

QList<RunningApplication> FakeWorkspace::runningApplications()
{
    QList<RunningApplication> list = m_applications;
    for (auto& application : list) application.isActive = m_frontmost == application.processIdentifier;
    return list;
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication()
{
    if (!m_frontmost) return std::nullopt;
    return runningApplication(*m_frontmost);
}

std::optional<RunningApplication> FakeWorkspace::runningApplication(qint32 pid)
{
    if (auto* application = find(pid)) {
        RunningApplication copy = *application;
        copy.isActive = m_frontmost == pid;
        return copy;
    }
    return std::nullopt;
}

bool FakeWorkspace::isTerminated(const RunningApplication& application)
{
    const RunningApplication* running = find(application.processIdentifier);
    return !running || running->processStartTime != application.processStartTime;
}

bool FakeWorkspace::activate(const RunningApplication& application)
{
    m_activated.append(application.processIdentifier);
    if (!find(application.processIdentifier)) return false;
    setFrontmost(application.processIdentifier);
    return true;
}

QIcon FakeWorkspace::icon(const RunningApplication&)
{
    return {};
}

std::optional<QString> FakeWorkspace::urlForApplication(const QString& bundleIdentifier)
{
    if (m_appURLs.contains(bundleIdentifier)) return m_appURLs.value(bundleIdentifier);
    return std::nullopt;
}

void FakeWorkspace::urlForApplicationToOpen(const QUrl& url, std::function<void(std::optional<QString>)> done)
{
    const QString key = url.isLocalFile() ? QFileInfo(url.toLocalFile()).suffix().toLower() : url.scheme();
    done(m_defaults.contains(key) ? std::optional<QString>(m_defaults.value(key)) : std::nullopt);
}

bool FakeWorkspace::openURL(const QUrl& url)
{
    m_opened.append({{url}, {}});
    return m_openSucceeds;
}

void FakeWorkspace::openURL(const QUrl& url, OpenOutcome done)
{
    m_opened.append({{url}, {}});
    done(m_openSucceeds ? std::nullopt : std::optional<QString>(m_openFailureReason));
}

bool FakeWorkspace::openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry)
{
    m_opened.append({urls, applicationDesktopEntry});
    return m_openSucceeds;
}

bool FakeWorkspace::openApplication(const QString& applicationDesktopEntry)
{
    m_opened.append({{}, applicationDesktopEntry});
    return m_openSucceeds;
}

bool FakeWorkspace::activateFileViewerSelecting(const QList<QUrl>& fileUrls)
{
    m_revealed.append(fileUrls);
    return m_openSucceeds;
}

bool FakeWorkspace::openAccessibilitySettings()
{
    ++m_accessibilitySettingsOpened;
    return m_accessibilitySettingsAvailable;
}

Workspace::ObserverToken FakeWorkspace::addObserver(Observer observer)
{
    const ObserverToken token = m_nextToken++;
    m_observers[token] = std::move(observer);
    return token;
}

void FakeWorkspace::removeObserver(ObserverToken token)
{
    m_observers.erase(token);
}

void FakeWorkspace::post(const QString& name, const RunningApplication& application)
{
    std::vector<ObserverToken> tokens;
    for (const auto& [token, observer] : m_observers) tokens.push_back(token);
    for (ObserverToken token : tokens) {
        auto it = m_observers.find(token);
        if (it == m_observers.end()) continue;
        Observer observer = it->second;
        observer(name, application);
    }
}

void FakeWorkspace::launch(const RunningApplication& application)
{
    m_applications.append(application);
    post(didLaunchApplicationNotification, application);
}

void FakeWorkspace::terminate(qint32 pid)
{
    auto* application = find(pid);
    if (!application) return;
    RunningApplication gone = *application;
    gone.isTerminated = true;
    gone.isActive = false;
    m_applications.removeIf([pid](const RunningApplication& a) { return a.processIdentifier == pid; });
    if (m_frontmost == pid) m_frontmost.reset();
    post(didTerminateApplicationNotification, gone);
}

void FakeWorkspace::setFrontmost(std::optional<qint32> pid, bool notify)
{
    if (m_frontmost == pid) return;
    const std::optional<qint32> previous = m_frontmost;
    m_frontmost = pid;
    if (!notify) return;
    if (previous) {
        if (auto old = runningApplication(*previous)) post(didDeactivateApplicationNotification, *old);
    }
    if (pid) {
        if (auto now = runningApplication(*pid)) post(didActivateApplicationNotification, *now);
    }
}
