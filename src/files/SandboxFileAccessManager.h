#pragma once

#include "files/AirDropFileAccessProviding.h"
#include "files/SandboxAuthorizedLocation.h"
#include "files/SandboxFileAccessLease.h"
#include "foundation/QuivyxError.h"

#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The stored list of authorized folders (standard user defaults, "sandboxAuthorizedLocations").
// Every write posts "com.Quivyx.sandboxAuthorizedLocationsDidChange" with no object.
QList<SandboxAuthorizedLocation> sandboxAuthorizedLocations();
void setSandboxAuthorizedLocations(const QList<SandboxAuthorizedLocation>& list);

// Folder grants and the runner that does file work inside a grant's scope. Linux has no kernel
// sandbox: the scope check is ours. A file is inside a grant only when its real path (links
// resolved) lies inside the granted folder's real path, compared byte for byte.
class SandboxFileAccessManager : public AirDropFileAccessProviding {
public:
    static SandboxFileAccessManager& shared();

    static const QString storageKey;            // "sandboxAuthorizedLocations"
    static const QString undecodableBackupKey;  // where an undecodable stored value is kept aside
    static const QString didChangeNotification;
    static const QString errorDomain;  // "com.Quivyx.SandboxFileAccess"

    static QString normalizedPath(const QString& path);
    QList<SandboxAuthorizedLocation> coveringLocations(const QUrl& url) const;
    std::optional<SandboxAuthorizedLocation> resolveAuthorizedLocation(const QUrl& standardizedURL);
    bool hasAuthorizedAccess(const QUrl& url);
    SandboxAuthorizedLocation authorizeLocation(const QUrl& folderURL);  // throws QuivyxError

    // The same for one plug-in: only grants the user made and those the plug-in asked for count.
    QList<SandboxAuthorizedLocation> coveringLocations(const QUrl& url, const QString& pluginIdentifier) const;
    std::optional<SandboxAuthorizedLocation> resolveAuthorizedLocation(const QUrl& standardizedURL,
                                                                       const QString& pluginIdentifier);
    bool hasAuthorizedAccess(const QUrl& url, const QString& pluginIdentifier);
    // A grant asked for by a plug-in, recorded with it. Throws QuivyxError.
    SandboxAuthorizedLocation authorizeLocation(const QUrl& folderURL, const QString& requestingPluginIdentifier);
    void saveAuthorizedLocation(const SandboxAuthorizedLocation& location);
    void removeAuthorizedLocation(const QString& id);

    std::shared_ptr<SandboxFileAccessLease> beginAccess(const QUrl& fileURL);  // throws QuivyxError
    bool hasAccess(const QUrl& fileURL);

    // Runs the work on the standardized URL inside the covering grant's scope (or without scope
    // when none covers it). Throws the bookmark error or the access error; the work's own
    // exception passes through after access has stopped.
    template <typename Work>
    auto withSecurityScopedAccess(const QUrl& url, Work&& work) -> decltype(work(url));
    // The same for work that suspends; access stays open until it finishes.
    template <typename T>
    QCoro::Task<T> withSecurityScopedAccessAsync(QUrl url, std::function<QCoro::Task<T>(QUrl)> work);

    void runWithFolderAccess(const QUrl& fileURL, const std::function<void(const QUrl&)>& work) override;

    // Starting access: the folder (or granted file) must exist and be readable; starts are counted.
    static bool startAccessingSecurityScopedResource(const QUrl& folderURL);
    static void stopAccessingSecurityScopedResource(const QUrl& folderURL);
    static int activeAccessCount(const QUrl& folderURL);
    // Tests replace the readability check (root reads every folder).
    static void setAccessCheckForTesting(std::function<bool(const QString& path)> check);

    static QUrl standardized(const QUrl& url);

private:
    // Whose grants a question counts: all of them, the user's, or the user's and one plug-in's.
    struct Grants {
        enum class Kind { all, user, userAndPlugin } kind = Kind::all;
        QString pluginIdentifier;
        bool counts(const SandboxAuthorizedLocation& location) const;
    };
    QList<SandboxAuthorizedLocation> coveringLocations(const QUrl& url, const Grants& grants) const;
    std::optional<SandboxAuthorizedLocation> resolveAuthorizedLocation(const QUrl& standardizedURL,
                                                                       const Grants& grants);
    SandboxAuthorizedLocation authorizeLocation(const QUrl& folderURL, const std::optional<QString>& requester);
    struct Scope {
        QUrl folder;
        bool accessing = false;
    };
    // Steps 1 to 6 of a run: resolve again, refresh a stale bookmark, start access.
    std::optional<Scope> enterScope(const QUrl& standardizedURL);
    static QuivyxError accessError();
};

template <typename Work>
auto SandboxFileAccessManager::withSecurityScopedAccess(const QUrl& url, Work&& work) -> decltype(work(url))
{
    const QUrl s = standardized(url);
    const std::optional<Scope> scope = enterScope(s);
    if (!scope) return work(s);
    struct Stop {
        QUrl folder;
        ~Stop() { stopAccessingSecurityScopedResource(folder); }
    } stop{scope->folder};
    return work(s);
}

template <typename T>
QCoro::Task<T> SandboxFileAccessManager::withSecurityScopedAccessAsync(QUrl url,
                                                                       std::function<QCoro::Task<T>(QUrl)> work)
{
    const QUrl s = standardized(url);
    const std::optional<Scope> scope = enterScope(s);
    if (!scope) co_return co_await work(s);
    struct Stop {
        QUrl folder;
        ~Stop() { stopAccessingSecurityScopedResource(folder); }
    } stop{scope->folder};
    co_return co_await work(s);
}
