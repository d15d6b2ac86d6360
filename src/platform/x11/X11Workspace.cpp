#include "platform/x11/X11Workspace.h"

#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "platform/ApplicationAliases.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

struct ProcessWindows {
    QList<xcb_window_t> clients;  // bottom to top
    bool regular = false;
};

// One 32-bit list property of many windows, asked together: one round trip for all of them.
QList<QList<quint32>> listsOf(xcb_connection_t* c, const QList<xcb_window_t>& windows, xcb_atom_t property,
                              xcb_atom_t type, uint32_t longs)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(size_t(windows.size()));
    for (xcb_window_t w : windows) cookies.push_back(xcb_get_property(c, 0, w, property, type, 0, longs));
    QList<QList<quint32>> lists;
    lists.reserve(windows.size());
    for (xcb_get_property_cookie_t cookie : cookies) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        QList<quint32> values;
        if (reply && reply->format == 32) {
            const auto* words = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) values << words[i];
        }
        std::free(reply);
        lists << values;
    }
    return lists;
}

// Windows the user works with: of normal or dialog type and shown in the task bar.
QList<bool> regularWindows(xcb_connection_t* c, const QList<xcb_window_t>& clients)
{
    const QList<QList<quint32>> types = listsOf(c, clients, X11Connection::atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32);
    const QList<QList<quint32>> states = listsOf(c, clients, X11Connection::atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32);
    QList<bool> regular;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const bool normalType = types[i].isEmpty() ||
                                types[i].contains(X11Connection::atom("_NET_WM_WINDOW_TYPE_NORMAL")) ||
                                types[i].contains(X11Connection::atom("_NET_WM_WINDOW_TYPE_DIALOG"));
        regular << (normalType && !states[i].contains(X11Connection::atom("_NET_WM_STATE_SKIP_TASKBAR")));
    }
    return regular;
}

bool isRegularWindow(xcb_connection_t* c, xcb_window_t client)
{
    return regularWindows(c, {client}).value(0);
}

// Managed windows per process (of one process, when given), from the window manager's list. The
// requests go out together: a few round trips however many windows are open.
QMap<qint32, ProcessWindows> windowsByPid(xcb_connection_t* c, std::optional<qint32> only = std::nullopt)
{
    QMap<qint32, ProcessWindows> map;
    if (!c) return map;
    const QList<xcb_window_t> clients = X11Desktop::clientList(c);
    const QList<QList<quint32>> pids = listsOf(c, clients, X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    QList<xcb_window_t> wanted;
    QList<qint32> owners;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        // Without _NET_WM_PID the X-Resource extension knows the client's process.
        const qint32 pid = !pids[i].isEmpty() && pids[i].first() > 0 ? qint32(pids[i].first())
                                                                      : X11Desktop::pidOf(c, clients[i]);
        if (pid <= 0 || (only && pid != *only)) continue;
        wanted << clients[i];
        owners << pid;
    }
    const QList<bool> regular = regularWindows(c, wanted);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        auto& entry = map[owners[i]];
        entry.clients.append(wanted[i]);
        if (regular[i]) entry.regular = true;
    }
    return map;
}

quint64 startTime(qint32 pid)
{
    if (pid <= 0) return 0;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19].toULongLong() : 0;  // field 22 of the whole line
}

bool ownedByUs(qint32 pid)
{
    struct stat info {};
    if (::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &info) != 0) return false;
    return info.st_uid == ::getuid();
}

RunningApplication makeApplication(qint32 pid, const X11Desktop::Identity& identity, ActivationPolicy policy)
{
    RunningApplication application;
    application.processIdentifier = pid;
    application.processStartTime = startTime(pid);
    application.linuxIdentity = identity.identity;
    application.bundleIdentifier =
        ApplicationAliases::bundleIdentifierFor(identity.identity).value_or(identity.identity);
    application.localizedName = identity.name;
    application.executablePath = X11Desktop::executableOf(pid);
    application.desktopEntryPath = identity.desktopEntryPath;
    application.iconName = identity.icon;
    application.activationPolicy = policy;
    return application;
}

std::optional<RunningApplication> windowedApplication(xcb_connection_t* c, qint32 pid, const ProcessWindows& windows)
{
    if (windows.clients.isEmpty()) return std::nullopt;
    auto identity = X11Desktop::identify(c, pid, windows.clients.last());
    if (!identity) return std::nullopt;
    return makeApplication(pid, *identity, windows.regular ? ActivationPolicy::regular : ActivationPolicy::accessory);
}

// A process without windows counts as an application when it is the program of a desktop entry
// that does not run in a terminal (tray tools, daemons with a settings window).
std::optional<RunningApplication> windowlessApplication(qint32 pid)
{
    // Read directly: every new process of ours comes by here.
    char target[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target) return std::nullopt;
    const QString exe = QFile::decodeName(QByteArray(target, qsizetype(length)));
    if (exe.isEmpty()) return std::nullopt;
    auto entry = DesktopEntries::shared().byExecutable(exe);
    if (!entry || entry->terminal) return std::nullopt;
    return makeApplication(pid, X11Desktop::Identity{entry->id, entry->name, entry->path, entry->icon},
                           ActivationPolicy::accessory);
}

// The id of the process created last (the last field of /proc/loadavg): while it stays the same,
// no process has started. -1 when unknown.
qint64 workspaceLastPid()
{
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0) return -1;
    return QByteArray(text, qsizetype(length)).trimmed().split(' ').value(4).toLongLong();
}

// The process ids in /proc, read with the directory alone (no file of any process is opened).
std::vector<qint32> workspaceProcessIds()
{
    std::vector<qint32> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(qint32(pid));
    }
    ::closedir(proc);
    return pids;
}

qint32 activePid(xcb_connection_t* c)
{
    xcb_window_t active = X11Desktop::activeClient(c);
    return active ? X11Desktop::pidOf(c, active) : -1;
}

bool startDetached(const QStringList& commandLine)
{
    if (commandLine.isEmpty()) return false;
    return QProcess::startDetached(commandLine.first(), commandLine.mid(1));
}

QString argumentFor(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

}  // namespace

X11Workspace::X11Workspace(double processScanSeconds) : m_processScanSeconds(processScanSeconds)
{
    m_events = X11Connection::open();
    if (m_events) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_events, X11Connection::screen(m_events)->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_events);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_events), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
    }
    updateProcesses();
    m_known = applications(X11Connection::gui());
    m_activePid = activePid(X11Connection::gui());
    updateFrontmost(true);
    // Windowed applications come and go with the client list; windowless ones have no event to
    // tell of their start, so a cheap listing of /proc looks for them now and then.
    QPointer<X11Workspace> self(this);
    m_processScan = Scheduler::shared().every(fromSeconds(m_processScanSeconds), [self] {
        if (!self) return;
        // Listing /proc costs the kernel a few milliseconds: not when nothing has started since.
        if (!self->m_unsettled && self->m_lastPid >= 0 && workspaceLastPid() == self->m_lastPid) return;
        if (self->updateProcesses()) self->refresh();
    });
}

X11Workspace::~X11Workspace()
{
    Scheduler::shared().cancel(m_processScan);
    Scheduler::shared().cancel(m_debounce);
    for (auto& [pid, process] : m_processes) unwatchExit(process);
    delete m_notifier;
    if (m_events) xcb_disconnect(m_events);
}

bool X11Workspace::updateProcesses()
{
    m_lastPid = workspaceLastPid();
    const std::vector<qint32> pids = workspaceProcessIds();
    const std::set<qint32> present(pids.begin(), pids.end());
    bool changed = false;
    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        changed = changed || it->second.application.has_value();
        unwatchExit(it->second);
        it = m_processes.erase(it);
    }
    // Entries read again may name a program that matched none before.
    const quint64 entries = DesktopEntries::shared().generation();
    if (entries != m_entriesGeneration) {
        m_entriesGeneration = entries;
        for (auto& [pid, process] : m_processes)
            if (process.ours && !process.application) process.settled = false;
    }
    for (const qint32 pid : pids) {
        auto it = m_processes.find(pid);
        if (it != m_processes.end() && it->second.settled) continue;
        Process process;
        process.ours = ownedByUs(pid);
        // A process forked a moment ago may not run its program yet: it is looked at again on
        // the next scan, when it has (short-lived ones are gone by then).
        process.settled = !process.ours || it != m_processes.end();
        if (process.ours) process.application = windowlessApplication(pid);
        if (it == m_processes.end()) it = m_processes.emplace(pid, Process{}).first;
        const bool wasApplication = it->second.application.has_value();
        if (wasApplication != process.application.has_value() ||
            (wasApplication && it->second.application->linuxIdentity != process.application->linuxIdentity))
            changed = true;
        unwatchExit(it->second);
        it->second = std::move(process);
        if (it->second.application) watchExit(pid, it->second);
    }
    m_unsettled = std::any_of(m_processes.begin(), m_processes.end(), [](const auto& p) { return !p.second.settled; });
    return changed;
}

void X11Workspace::watchExit(qint32 pid, Process& process)
{
    // A pidfd becomes readable when its process ends: a windowless application's end is told at once.
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;
    process.exitWatch = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QPointer<X11Workspace> self(this);
    connect(process.exitWatch, &QSocketNotifier::activated, this, [self, pid] {
        if (!self) return;
        auto it = self->m_processes.find(pid);
        if (it == self->m_processes.end()) return;
        self->unwatchExit(it->second);
        self->m_processes.erase(it);
        self->refresh();
    });
}

void X11Workspace::unwatchExit(Process& process)
{
    if (!process.exitWatch) return;
    const int fd = int(process.exitWatch->socket());
    process.exitWatch->setEnabled(false);
    process.exitWatch->deleteLater();
    process.exitWatch = nullptr;
    ::close(fd);
}

QList<RunningApplication> X11Workspace::applications(xcb_connection_t* c) const
{
    const auto windows = windowsByPid(c);
    QList<std::pair<quint64, RunningApplication>> found;
    QSet<QString> identities;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (auto application = windowedApplication(c, it.key(), it.value())) {
            identities.insert(application->linuxIdentity);
            found.append({startTime(it.key()), *application});
        }
    }
    QList<std::pair<quint64, RunningApplication>> windowless;
    for (const auto& [pid, process] : m_processes)
        if (process.application && !windows.contains(pid))
            windowless.append({process.application->processStartTime, *process.application});
    // Helper processes of an application share its identity: keep the oldest one only.
    std::sort(windowless.begin(), windowless.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [start, application] : windowless) {
        if (identities.contains(application.linuxIdentity)) continue;
        identities.insert(application.linuxIdentity);
        found.append({start, application});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<RunningApplication> list;
    for (const auto& [start, application] : found) list.append(application);
    return list;
}

void X11Workspace::readEvents()
{
    if (!m_events) return;
    const xcb_atom_t active = X11Connection::atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t clients = X11Connection::atom("_NET_CLIENT_LIST");
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_events)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (property->atom == active || property->atom == clients) changed = true;
        }
        std::free(event);
    }
    if (!changed) return;
    // The frontmost application at once (the press that follows a click asks for it); the
    // notifications once the active window has settled.
    updateFrontmost(false);
    scheduleRefresh();
}

void X11Workspace::updateFrontmost(bool force)
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return;
    const auto property = X11Connection::property(c, X11Connection::root(), X11Connection::atom("_NET_ACTIVE_WINDOW"),
                                                  XCB_ATOM_WINDOW);
    m_activeFromProperty = property && !property->values32().isEmpty() && property->values32().first() != XCB_NONE;
    const xcb_window_t client = X11Desktop::activeClient(c);
    const quint64 entries = DesktopEntries::shared().generation();
    if (!force && client == m_frontmostWindow && entries == m_frontmostEntries) return;
    m_frontmostWindow = client;
    m_frontmostEntries = entries;
    m_frontmost = applicationOfActiveWindow(c, client, m_known);
}

std::optional<RunningApplication> X11Workspace::applicationOfActiveWindow(xcb_connection_t* c, xcb_window_t client,
                                                                          const QList<RunningApplication>& known)
{
    const qint32 pid = client ? X11Desktop::pidOf(c, client) : -1;
    if (pid <= 0) return std::nullopt;
    // The active window decides the identity; any regular window of the process (as the last
    // refresh knew them) makes it a regular application.
    ProcessWindows own;
    own.clients = {client};
    own.regular = isRegularWindow(c, client);
    for (const RunningApplication& application : known)
        if (application.processIdentifier == pid && application.activationPolicy == ActivationPolicy::regular)
            own.regular = true;
    auto application = windowedApplication(c, pid, own);
    if (application) application->isActive = true;
    return application;
}

void X11Workspace::scheduleRefresh()
{
    Scheduler::shared().cancel(m_debounce);
    QPointer<X11Workspace> self(this);
    m_debounce = Scheduler::shared().after(fromSeconds(debounceSeconds), [self] {
        if (self) self->refresh();
    });
}

void X11Workspace::refresh()
{
    xcb_connection_t* c = X11Connection::gui();
    const QList<RunningApplication> current = applications(c);
    auto find = [](const QList<RunningApplication>& list, qint32 pid) -> const RunningApplication* {
        for (const auto& application : list)
            if (application.processIdentifier == pid) return &application;
        return nullptr;
    };
    // A window managed and activated after the scan is active before its application is known:
    // it counts as active once the scan has it, so its activation is told then.
    qint32 active = activePid(c);
    if (!find(current, active)) active = -1;
    const QList<RunningApplication> previous = m_known;
    const qint32 previousActive = m_activePid;
    m_known = current;
    m_activePid = active;
    updateFrontmost(true);
    for (const auto& application : current) {
        if (!find(previous, application.processIdentifier)) post(didLaunchApplicationNotification, application);
    }
    for (auto application : previous) {
        if (!find(current, application.processIdentifier)) {
            application.isTerminated = true;
            application.isActive = false;
            post(didTerminateApplicationNotification, application);
        }
    }
    if (active != previousActive) {
        if (const auto* old = find(current, previousActive)) post(didDeactivateApplicationNotification, *old);
        if (const auto* now = find(current, active)) {
            RunningApplication application = *now;
            application.isActive = true;
            post(didActivateApplicationNotification, application);
        }
    }
}

void X11Workspace::post(const QString& name, const RunningApplication& application)
{
    // Observers may remove themselves (or others) while being called.
    std::vector<ObserverToken> tokens;
    for (const auto& [token, observer] : m_observers) tokens.push_back(token);
    for (ObserverToken token : tokens) {
        auto it = m_observers.find(token);
        if (it != m_observers.end()) {
            Observer observer = it->second;
            observer(name, application);
        }
    }
}

QList<RunningApplication> X11Workspace::runningApplications()
{
    xcb_connection_t* c = X11Connection::gui();
    updateProcesses();
    QList<RunningApplication> list = applications(c);
    const qint32 active = activePid(c);
    for (auto& application : list) application.isActive = application.processIdentifier == active;
    return list;
}

std::optional<RunningApplication> X11Workspace::runningApplication(qint32 pid)
{
    if (pid <= 0) return std::nullopt;
    xcb_connection_t* c = X11Connection::gui();
    const auto windows = windowsByPid(c, pid);
    std::optional<RunningApplication> application;
    if (windows.contains(pid)) application = windowedApplication(c, pid, windows.value(pid));
    if (!application && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        application = windowlessApplication(pid);
    if (application) application->isActive = activePid(c) == pid;
    return application;
}

bool X11Workspace::isTerminated(const RunningApplication& application)
{
    if (application.processIdentifier <= 0) return true;
    const quint64 start = startTime(application.processIdentifier);
    if (start == 0) return true;  // no such process
    return application.processStartTime != 0 && start != application.processStartTime;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    // Another thread asks the server itself: what is kept here belongs to the main thread.
    if (QThread::currentThread() != thread()) {
        xcb_connection_t* c = X11Connection::gui();
        return applicationOfActiveWindow(c, X11Desktop::activeClient(c), {});
    }
    // From memory: only a change the server has already told of (still unread) costs a look.
    // Without the window manager's active window the focus stands in, which tells of no change:
    // it is read again (the application only when the window changed).
    readEvents();
    if (!m_activeFromProperty || DesktopEntries::shared().generation() != m_frontmostEntries) updateFrontmost(false);
    return m_frontmost;
}

bool X11Workspace::activate(const RunningApplication& application)
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c || application.processIdentifier <= 0) return false;
    const auto windows = windowsByPid(c, application.processIdentifier).value(application.processIdentifier);
    if (windows.clients.isEmpty()) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windows.clients.last();  // the top-most of its windows
    event.type = X11Connection::atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // a pager-like request: the window manager honours it
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = 0;
    xcb_send_event(c, 0, X11Connection::root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

QIcon X11Workspace::icon(const RunningApplication& application)
{
    if (application.iconName.startsWith(QLatin1Char('/'))) return QIcon(application.iconName);
    if (!application.iconName.isEmpty()) return QIcon::fromTheme(application.iconName);
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

std::optional<QString> X11Workspace::urlForApplication(const QString& bundleIdentifier)
{
    auto& entries = DesktopEntries::shared();
    QStringList candidates = ApplicationAliases::linuxIdentitiesFor(bundleIdentifier);
    candidates.prepend(bundleIdentifier);
    for (const QString& identity : candidates) {
        if (auto entry = entries.byId(identity)) return entry->path;
    }
    for (const QString& identity : candidates) {
        if (auto entry = entries.byWMClass(identity, identity)) return entry->path;
    }
    return std::nullopt;
}

void X11Workspace::urlForApplicationToOpen(const QUrl& url, std::function<void(std::optional<QString>)> done)
{
    QString mime;
    if (url.isValid() && url.isLocalFile())
        mime = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    else if (url.isValid() && !url.scheme().isEmpty())
        mime = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    QPointer<X11Workspace> self(this);
    auto deliver = [self, done](std::optional<QString> path) {
        QMetaObject::invokeMethod(
            qApp, [self, done, path] {
                if (self) done(path);
            },
            Qt::QueuedConnection);
    };
    if (mime.isEmpty()) {
        deliver(std::nullopt);
        return;
    }
    // xdg-mime is a shell script that reads the desktop's settings: seconds on a busy machine.
    QThreadPool::globalInstance()->start([mime, deliver] {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(500);
            deliver(std::nullopt);
            return;
        }
        const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
        std::optional<QString> path;
        if (!id.isEmpty())
            if (auto entry = DesktopEntries::shared().byId(id)) path = entry->path;
        deliver(path);
    });
}

bool X11Workspace::openURL(const QUrl& url)
{
    if (!url.isValid() || (url.scheme().isEmpty() && !url.isLocalFile())) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argumentFor(url)});
}

QString X11Workspace::openFailureReason(const QUrl& url, int exitCode)
{
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    switch (exitCode) {
    case 2: return QStringLiteral("%1 does not exist.").arg(what);
    case 3: return QStringLiteral("No application is set up to open %1.").arg(what);
    case 4: return QStringLiteral("The application for %1 could not open it.").arg(what);
    default: return QStringLiteral("The desktop could not open %1 (xdg-open ended with %2).").arg(what).arg(exitCode);
    }
}

void X11Workspace::openURL(const QUrl& url, OpenOutcome done)
{
    if (!url.isValid() || (url.scheme().isEmpty() && !url.isLocalFile())) {
        done(QStringLiteral("%1 is not an address that can be opened.").arg(url.toDisplayString()));
        return;
    }
    // Its output goes nowhere: a pipe of ours would be the output of the application it starts,
    // which would then die writing to it once we are gone.
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answer = std::make_shared<OpenOutcome>(std::move(done));
    auto tell = [answer](std::optional<QString> failure) {
        if (!*answer) return;
        const OpenOutcome once = std::exchange(*answer, nullptr);
        once(failure);
    };
    connect(process, &QProcess::finished, this, [process, url, tell](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            tell(QStringLiteral("The desktop could not open %1 (xdg-open stopped).").arg(url.toDisplayString()));
        else
            tell(exitCode == 0 ? std::nullopt : std::optional<QString>(openFailureReason(url, exitCode)));
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        tell(QStringLiteral("xdg-open is missing: install the package xdg-utils."));
        process->deleteLater();
    });
    Scheduler::shared().after(fromSeconds(openOutcomeSeconds), [tell] { tell(std::nullopt); });
    process->start(QStringLiteral("xdg-open"), {argumentFor(url)});
}

bool X11Workspace::openURLs(const QList<QUrl>& urls, const QString& applicationDesktopEntry)
{
    auto entry = DesktopEntries::parse(applicationDesktopEntry, QFileInfo(applicationDesktopEntry).completeBaseName());
    if (!entry) return false;
    QString error;
    const QList<QStringList> commandLines = DesktopEntries::commandLines(*entry, urls, &error);
    if (!error.isEmpty()) {
        systemLogError(error);
        return false;
    }
    bool all = true;
    for (const QStringList& commandLine : commandLines) all = startDetached(commandLine) && all;
    return all;
}

bool X11Workspace::openApplication(const QString& applicationDesktopEntry)
{
    return openURLs({}, applicationDesktopEntry);
}

bool X11Workspace::activateFileViewerSelecting(const QList<QUrl>& fileUrls)
{
    if (fileUrls.isEmpty()) return false;
    // Without a file manager service: open the folder of the first file.
    QPointer<X11Workspace> self(this);
    const QUrl first = fileUrls.first();
    auto openFolder = [self, first] {
        if (!self || !first.isLocalFile()) return false;
        return self->openURL(QUrl::fromLocalFile(QFileInfo(first.toLocalFile()).absolutePath()));
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder();
    QStringList uris;
    for (const QUrl& url : fileUrls) uris << url.toString(QUrl::FullyEncoded);
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << uris << QString();
    // The file manager may take seconds to start (the bus starts one that is installed but not
    // running): never wait for it here. Its answer says whether there is one at all.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, openFolder] {
        watcher->deleteLater();
        if (!watcher->isError()) return;
        const QDBusError::ErrorType error = watcher->error().type();
        if (error == QDBusError::NoReply || error == QDBusError::Timeout) return;  // it may still show them
        openFolder();
    });
    return true;
}

Workspace::ObserverToken X11Workspace::addObserver(Observer observer)
{
    const ObserverToken token = m_nextToken++;
    m_observers[token] = std::move(observer);
    return token;
}

void X11Workspace::removeObserver(ObserverToken token)
{
    m_observers.erase(token);
}

QStringList X11Workspace::accessibilitySettingsCommand(const QStringList& currentDesktops,
                                                       const std::function<bool(const QString& program)>& isInstalled)
{
    struct Candidate {
        QStringList desktops;  // XDG_CURRENT_DESKTOP names of the desktop the program belongs to
        QStringList command;
    };
    // GNOME's panel has kept the id "universal-access" since GNOME 3 (43 on Debian 12 and later).
    static const QList<Candidate> candidates{
        {{QStringLiteral("GNOME"), QStringLiteral("Unity")},
         {QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")}},
        {{QStringLiteral("KDE")}, {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}},
        {{QStringLiteral("KDE")}, {QStringLiteral("systemsettings5"), QStringLiteral("kcm_access")}},
        {{QStringLiteral("XFCE")}, {QStringLiteral("xfce4-accessibility-settings")}},
        {{QStringLiteral("MATE")}, {QStringLiteral("mate-at-properties")}},
    };
    auto belongsToRunningDesktop = [&](const Candidate& candidate) {
        for (const QString& desktop : currentDesktops)
            if (candidate.desktops.contains(desktop.trimmed(), Qt::CaseInsensitive)) return true;
        return false;
    };
    for (const Candidate& candidate : candidates)
        if (belongsToRunningDesktop(candidate) && isInstalled(candidate.command.first())) return candidate.command;
    for (const Candidate& candidate : candidates)
        if (isInstalled(candidate.command.first())) return candidate.command;
    return {};
}

bool X11Workspace::openAccessibilitySettings()
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList command = accessibilitySettingsCommand(
        desktops, [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
    return startDetached(command);
}
