#include "files/SandboxFileAccessManager.h"

#include "files/FolderBookmark.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <functional>
#include <mutex>
#include <unistd.h>

const QString SandboxFileAccessManager::storageKey = QStringLiteral("sandboxAuthorizedLocations");
const QString SandboxFileAccessManager::undecodableBackupKey = QStringLiteral("sandboxAuthorizedLocations.undecodable");
const QString SandboxFileAccessManager::didChangeNotification =
    QStringLiteral("com.Quivyx.sandboxAuthorizedLocationsDidChange");
const QString SandboxFileAccessManager::errorDomain = QStringLiteral("com.Quivyx.SandboxFileAccess");

namespace {
// One lock around every read-modify-write of the stored list, so concurrent changes never
// overwrite each other. It is held for the list alone: never across the disk (a hung mount
// would stall every thread that asks for a grant) nor across the change notification
// (observers may call the manager again, from any thread).
std::mutex& listMutex()
{
    static std::mutex m;
    return m;
}

std::mutex gAccessMutex;
QHash<QString, int> gAccessCounts;
std::function<bool(const QString&)> gAccessCheck;

bool defaultAccessCheck(const QString& path)
{
    // A granted file (chosen in a plug-in's open panel) needs to be readable only.
    const QFileInfo info(path);
    if (info.isFile()) return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
    return info.isDir() && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0;
}

bool isInside(const QString& path, const QString& folder)
{
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}
}  // namespace

QList<SandboxAuthorizedLocation> sandboxAuthorizedLocations()
{
    const QVariant v = UserDefaults::standard().object(SandboxFileAccessManager::storageKey);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return {};
    const auto list = SandboxAuthorizedLocation::decodeList(v.toByteArray());
    return list ? *list : QList<SandboxAuthorizedLocation>();
}

namespace {
// Stores the list; the caller holds the list lock.
void storeLocked(const QList<SandboxAuthorizedLocation>& list)
{
    UserDefaults& defaults = UserDefaults::standard();
    // A stored value that does not decode is kept aside, not lost with every grant in it.
    const QVariant old = defaults.object(SandboxFileAccessManager::storageKey);
    if (old.isValid()) {
        const bool decodes =
            old.typeId() == QMetaType::QByteArray && SandboxAuthorizedLocation::decodeList(old.toByteArray());
        if (!decodes) defaults.set(SandboxFileAccessManager::undecodableBackupKey, old);
    }
    defaults.set(SandboxFileAccessManager::storageKey, SandboxAuthorizedLocation::encodeList(list));
}

void postChange()
{
    NotificationCenter::defaultCenter().post(SandboxFileAccessManager::didChangeNotification);
}

// Read-modify-write of the stored list under the lock; `change` touches no disk. Posts after
// the lock is released, unless `change` answers that it changed nothing.
void changeLocations(const std::function<bool(QList<SandboxAuthorizedLocation>&)>& change)
{
    {
        std::lock_guard lock(listMutex());
        auto list = sandboxAuthorizedLocations();
        if (!change(list)) return;
        storeLocked(list);
    }
    postChange();
}
}  // namespace

void setSandboxAuthorizedLocations(const QList<SandboxAuthorizedLocation>& list)
{
    {
        std::lock_guard lock(listMutex());
        storeLocked(list);
    }
    postChange();
}

SandboxFileAccessManager& SandboxFileAccessManager::shared()
{
    static SandboxFileAccessManager instance;
    return instance;
}

QUrl SandboxFileAccessManager::standardized(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString SandboxFileAccessManager::normalizedPath(const QString& path)
{
    QString p = standardized(QUrl::fromLocalFile(path)).toLocalFile();
    while (p.size() >= 2 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

bool SandboxFileAccessManager::Grants::counts(const SandboxAuthorizedLocation& location) const
{
    switch (kind) {
    case Kind::all: return true;
    case Kind::user: return !location.requestingPluginIdentifier;
    case Kind::userAndPlugin:
        return !location.requestingPluginIdentifier || *location.requestingPluginIdentifier == pluginIdentifier;
    }
    return false;
}

QList<SandboxAuthorizedLocation> SandboxFileAccessManager::coveringLocations(const QUrl& url) const
{
    return coveringLocations(url, Grants{});
}

QList<SandboxAuthorizedLocation> SandboxFileAccessManager::coveringLocations(const QUrl& url,
                                                                             const QString& pluginIdentifier) const
{
    return coveringLocations(url, Grants{Grants::Kind::userAndPlugin, pluginIdentifier});
}

std::optional<SandboxAuthorizedLocation> SandboxFileAccessManager::resolveAuthorizedLocation(const QUrl& url)
{
    return resolveAuthorizedLocation(url, Grants{});
}

std::optional<SandboxAuthorizedLocation> SandboxFileAccessManager::resolveAuthorizedLocation(
    const QUrl& url, const QString& pluginIdentifier)
{
    return resolveAuthorizedLocation(url, Grants{Grants::Kind::userAndPlugin, pluginIdentifier});
}

bool SandboxFileAccessManager::hasAuthorizedAccess(const QUrl& url, const QString& pluginIdentifier)
{
    return resolveAuthorizedLocation(standardized(url), pluginIdentifier).has_value();
}

SandboxAuthorizedLocation SandboxFileAccessManager::authorizeLocation(const QUrl& folderURL)
{
    return authorizeLocation(folderURL, std::optional<QString>());
}

SandboxAuthorizedLocation SandboxFileAccessManager::authorizeLocation(const QUrl& folderURL,
                                                                      const QString& requestingPluginIdentifier)
{
    return authorizeLocation(folderURL, std::optional<QString>(requestingPluginIdentifier));
}

QList<SandboxAuthorizedLocation> SandboxFileAccessManager::coveringLocations(const QUrl& url,
                                                                             const Grants& grants) const
{
    const QString t = normalizedPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    QList<std::pair<int, SandboxAuthorizedLocation>> covering;
    for (const auto& l : sandboxAuthorizedLocations()) {
        if (!grants.counts(l)) continue;
        const QString n = normalizedPath(l.displayPath);
        if (isInside(t, n)) covering.append({Text::graphemeCount(n), l});
    }
    std::stable_sort(covering.begin(), covering.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<SandboxAuthorizedLocation> out;
    for (const auto& [len, l] : covering) out.append(l);
    return out;
}

std::optional<SandboxAuthorizedLocation> SandboxFileAccessManager::resolveAuthorizedLocation(const QUrl& url,
                                                                                             const Grants& grants)
{
    // The candidates are a snapshot; the disk is asked without the lock, and what is learnt is
    // written back only to a record that is still the one that was resolved.
    const QString fileReal = realPathOf(url.toLocalFile());
    auto drop = [](const SandboxAuthorizedLocation& dead) {
        changeLocations([&](QList<SandboxAuthorizedLocation>& list) {
            return list.removeIf([&](const SandboxAuthorizedLocation& l) {
                return l.id == dead.id && l.bookmarkData == dead.bookmarkData;
            }) > 0;
        });
    };
    for (const SandboxAuthorizedLocation& candidate : coveringLocations(url, grants)) {
        FolderBookmark::Resolution resolved;
        try {
            resolved = FolderBookmark::resolve(candidate.bookmarkData);
        } catch (const QuivyxError&) {
            drop(candidate);
            continue;
        }
        // The scope check: through a symbolic link a path can name a file outside the grant.
        if (!isInside(fileReal, resolved.path)) continue;
        if (resolved.isStale) {
            try {
                const QByteArray fresh =
                    FolderBookmark::create(resolved.path, candidate.requestingPluginIdentifier.has_value());
                changeLocations([&](QList<SandboxAuthorizedLocation>& list) {
                    for (auto& l : list)
                        if (l.id == candidate.id && l.bookmarkData == candidate.bookmarkData) {
                            l.bookmarkData = fresh;
                            return true;
                        }
                    return false;
                });
            } catch (const QuivyxError&) {}
        }
        const QUrl folder = QUrl::fromLocalFile(resolved.path);
        if (startAccessingSecurityScopedResource(folder)) {
            stopAccessingSecurityScopedResource(folder);
            return candidate;
        }
        drop(candidate);
    }
    return std::nullopt;
}

bool SandboxFileAccessManager::hasAuthorizedAccess(const QUrl& url)
{
    return resolveAuthorizedLocation(standardized(url)).has_value();
}

SandboxAuthorizedLocation SandboxFileAccessManager::authorizeLocation(const QUrl& folderURL,
                                                                      const std::optional<QString>& requester)
{
    const QUrl s = standardized(folderURL);
    const QString t = normalizedPath(s.toLocalFile());
    // A plug-in's grant never stands in for the user's, nor for another plug-in's; the user's
    // grants serve every plug-in.
    const Grants usable = requester ? Grants{Grants::Kind::userAndPlugin, *requester} : Grants{Grants::Kind::user, {}};
    if (const auto existing = resolveAuthorizedLocation(s, usable);
        existing && (normalizedPath(existing->displayPath) != t || existing->requestingPluginIdentifier != requester))
        return *existing;
    // Plug-ins may be granted a single file; the user grants folders.
    const QByteArray data = FolderBookmark::create(s.toLocalFile(), requester.has_value());  // throws
    SandboxAuthorizedLocation record;
    changeLocations([&](QList<SandboxAuthorizedLocation>& list) {
        auto same = [&](const SandboxAuthorizedLocation& l) { return l.requestingPluginIdentifier == requester; };
        record.id = Uuid::make();
        for (const auto& l : list)
            if (same(l) && normalizedPath(l.displayPath) == t) {
                record.id = l.id;
                break;
            }
        record.displayPath = s.toLocalFile();
        record.bookmarkData = data;
        record.requestingPluginIdentifier = requester;
        list.removeIf([&](const SandboxAuthorizedLocation& l) {
            if (!same(l)) return false;
            const QString n = normalizedPath(l.displayPath);
            return t == QLatin1String("/") ? n != QLatin1String("/") : n.startsWith(t + QLatin1Char('/'));
        });
        bool replaced = false;
        for (auto& l : list)
            if (same(l) && normalizedPath(l.displayPath) == t) {
                l = record;
                replaced = true;
                break;
            }
        if (!replaced) list.append(record);
        return true;
    });
    return record;
}

void SandboxFileAccessManager::saveAuthorizedLocation(const SandboxAuthorizedLocation& location)
{
    changeLocations([&](QList<SandboxAuthorizedLocation>& list) {
        bool replaced = false;
        for (auto& l : list)
            if ((l.displayPath == location.displayPath &&
                 l.requestingPluginIdentifier == location.requestingPluginIdentifier) ||
                l.id == location.id) {
                l = location;
                replaced = true;
                break;
            }
        if (!replaced) list.append(location);
        return true;
    });
}

void SandboxFileAccessManager::removeAuthorizedLocation(const QString& id)
{
    changeLocations([&](QList<SandboxAuthorizedLocation>& list) {
        list.removeIf([&](const SandboxAuthorizedLocation& l) { return l.id.compare(id, Qt::CaseInsensitive) == 0; });
        return true;  // rewritten and posted even when nothing goes
    });
}

QuivyxError SandboxFileAccessManager::accessError()
{
    return QuivyxError(errorDomain, 2, QStringLiteral("Failed to activate security-scoped access."));
}

std::optional<SandboxFileAccessManager::Scope> SandboxFileAccessManager::enterScope(const QUrl& s)
{
    const auto location = resolveAuthorizedLocation(s);
    if (!location) return std::nullopt;
    const FolderBookmark::Resolution resolved = FolderBookmark::resolve(location->bookmarkData);  // throws
    if (resolved.isStale) {
        try {
            SandboxAuthorizedLocation fresh = *location;
            fresh.bookmarkData =
                FolderBookmark::create(resolved.path, location->requestingPluginIdentifier.has_value());
            saveAuthorizedLocation(fresh);
        } catch (const QuivyxError&) {}
    }
    const QUrl folder = QUrl::fromLocalFile(resolved.path);
    if (!startAccessingSecurityScopedResource(folder)) throw accessError();
    return Scope{folder, true};
}

std::shared_ptr<SandboxFileAccessLease> SandboxFileAccessManager::beginAccess(const QUrl& fileURL)
{
    const QUrl u = standardized(fileURL);
    const auto scope = enterScope(u);
    if (!scope) return std::make_shared<SandboxFileAccessLease>(u, std::nullopt, false);
    return std::make_shared<SandboxFileAccessLease>(u, scope->folder, true);
}

bool SandboxFileAccessManager::hasAccess(const QUrl& fileURL)
{
    const QUrl u = standardized(fileURL);
    if (QFileInfo::exists(u.toLocalFile())) return true;
    return resolveAuthorizedLocation(u).has_value();
}

void SandboxFileAccessManager::runWithFolderAccess(const QUrl& fileURL, const std::function<void(const QUrl&)>& work)
{
    withSecurityScopedAccess(fileURL, [&](const QUrl& u) { work(u); });
}

bool SandboxFileAccessManager::startAccessingSecurityScopedResource(const QUrl& folderURL)
{
    const QString path = folderURL.toLocalFile();
    std::function<bool(const QString&)> check;
    {
        std::lock_guard lock(gAccessMutex);
        check = gAccessCheck;
    }
    if (!(check ? check(path) : defaultAccessCheck(path))) return false;
    std::lock_guard lock(gAccessMutex);
    ++gAccessCounts[path];
    return true;
}

void SandboxFileAccessManager::stopAccessingSecurityScopedResource(const QUrl& folderURL)
{
    std::lock_guard lock(gAccessMutex);
    const QString path = folderURL.toLocalFile();
    auto it = gAccessCounts.find(path);
    if (it == gAccessCounts.end()) return;
    if (--it.value() <= 0) gAccessCounts.erase(it);
}

int SandboxFileAccessManager::activeAccessCount(const QUrl& folderURL)
{
    std::lock_guard lock(gAccessMutex);
    return gAccessCounts.value(folderURL.toLocalFile(), 0);
}

void SandboxFileAccessManager::setAccessCheckForTesting(std::function<bool(const QString&)> check)
{
    std::lock_guard lock(gAccessMutex);
    gAccessCheck = std::move(check);
}
