#include "ui/web/LocalPageProfile.h"

#include "ui/web/LocalPageSchemeHandler.h"
#include "ui/web/LocalPageView.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>

namespace {

// Whether a request made by a document of `initiator` may read a file of `requested`: only its
// own host's. Requests the application starts (no initiator) may.
bool localPageProfileSameHost(const QUrl& initiator, const QUrl& requested)
{
    if (initiator.isEmpty()) return true;
    return LocalPageView::isPageUrl(initiator, requested.host());
}

// Our scheme, keyed by the page's host: each host's requests go to the folder it was given.
class LocalPageHostSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QList<LocalPageSchemeHandler*> folders = m_folders.value(url.host());
        if (!LocalPageView::isPageUrl(url, url.host()) || folders.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The interceptor already stops such requests; a page that slipped past it still never
        // reads another host's files.
        if (!localPageProfileSameHost(job->initiator(), url)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        folders.last()->requestStarted(job);
    }

    QHash<QString, QList<LocalPageSchemeHandler*>> m_folders;
};

// Every page's requests: our scheme (its own host's files only), data and blob; nothing reaches
// the network or the file system. Each page adds one of its own for its host.
class LocalPageProfileInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        bool allowed = scheme == QLatin1String("data") || scheme == QLatin1String("blob");
        if (scheme == LocalPageView::scheme) allowed = localPageProfileSameHost(info.initiator(), url);
        if (!allowed) info.block(true);
    }
};

struct LocalPageProfileState {
    QWebEngineProfile* profile = nullptr;
    LocalPageHostSchemeHandler* handler = nullptr;
    QTimer* idleTimer = nullptr;
    LocalPage* standby = nullptr;
    bool standbyPending = false;
    int leases = 0;
    int idleLifetime = 3 * 60 * 1000;
};

LocalPageProfileState& localPageProfileState()
{
    static LocalPageProfileState state;
    return state;
}

void localPageProfileDrop()
{
    LocalPageProfileState& state = localPageProfileState();
    if (!state.profile || state.leases > 0) return;
    // Pages go before their profile.
    delete state.standby;
    state.standby = nullptr;
    state.standbyPending = false;
    delete state.profile;  // its handler, interceptor and timer with it
    state.profile = nullptr;
    state.handler = nullptr;
    state.idleTimer = nullptr;
}

void localPageProfileMake()
{
    LocalPageProfileState& state = localPageProfileState();
    // No storage name: off the record, nothing of a page stays on disk.
    state.profile = new QWebEngineProfile;
    state.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    state.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    state.handler = new LocalPageHostSchemeHandler(state.profile);
    state.profile->installUrlSchemeHandler(LocalPageView::scheme.toLatin1(), state.handler);
    state.profile->setUrlRequestInterceptor(new LocalPageProfileInterceptor(state.profile));
    state.idleTimer = new QTimer(state.profile);
    state.idleTimer->setSingleShot(true);
    QObject::connect(state.idleTimer, &QTimer::timeout, state.idleTimer, &localPageProfileDrop);
    // Before the engine's own clean-up at exit (routines run last added, first called).
    static bool routineAdded = false;
    if (!routineAdded) {
        routineAdded = true;
        qAddPostRoutine(&localPageProfileDrop);
    }
}

}  // namespace

namespace LocalPageProfile {

Lease acquire(const QString& pageHost, const QString& folder)
{
    LocalPageProfileState& state = localPageProfileState();
    if (!state.profile) localPageProfileMake();
    state.idleTimer->stop();
    ++state.leases;
    auto* served = new LocalPageSchemeHandler(folder, state.handler);
    state.handler->m_folders[pageHost].append(served);
    return {state.profile, served};
}

void release(LocalPageSchemeHandler* folder)
{
    LocalPageProfileState& state = localPageProfileState();
    if (!folder || !state.profile) return;
    for (auto it = state.handler->m_folders.begin(); it != state.handler->m_folders.end(); ++it) {
        if (!it->removeOne(folder)) continue;
        if (it->isEmpty()) state.handler->m_folders.erase(it);
        break;
    }
    delete folder;
    if (--state.leases == 0) state.idleTimer->start(state.idleLifetime);
}

bool exists()
{
    return localPageProfileState().profile != nullptr;
}

void prepareStandby()
{
    LocalPageProfileState& state = localPageProfileState();
    if (!state.profile || state.standby || state.standbyPending) return;
    state.standbyPending = true;
    // Later: the page that asked is still finishing its own load.
    QTimer::singleShot(0, state.profile, [] {
        LocalPageProfileState& state = localPageProfileState();
        state.standbyPending = false;
        if (state.standby) return;
        state.standby = new LocalPage(state.profile, QString(), nullptr);
        // Any script sets the page up, its renderer with it; the page loads nothing.
        state.standby->runJavaScript(QStringLiteral("0"));
    });
}

void warmUp()
{
    LocalPageProfileState& state = localPageProfileState();
    if (!state.profile) localPageProfileMake();
    if (state.leases == 0) state.idleTimer->start(state.idleLifetime);
    prepareStandby();
}

LocalPage* takeStandby(QObject* parent)
{
    LocalPageProfileState& state = localPageProfileState();
    LocalPage* page = state.standby;
    state.standby = nullptr;
    if (page) page->setParent(parent);
    return page;
}

LocalPage* standby()
{
    return localPageProfileState().standby;
}

void setIdleLifetime(int milliseconds)
{
    localPageProfileState().idleLifetime = milliseconds;
}

}  // namespace LocalPageProfile
