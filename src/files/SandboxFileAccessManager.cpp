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
#include <mutex>
#include <unistd.h>

const QString SandboxFileAccessManager::storageKey = QStringLiteral("sandboxAuthorizedLocations");
const QString SandboxFileAccessManager::undecodableBackupKey = QStringLiteral("sandboxAuthorizedLocations.undecodable");
const QString SandboxFileAccessManager::didChangeNotification = QStringLiteral("com.Quivyx.sandboxAuthorizedLocationsDidChange");
const QString SandboxFileAccessManager::errorDomain = QStringLiteral("com.Quivyx.SandboxFileAccess");

namespace {
// One lock around every read-modify-write of the stored list, so concurrent changes never
// overwrite each other. Recursive: a change may read the list again inside.
std::recursive_mutex& listMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::mutex gAccessMutex;
QHash<QString, int> gAccessCounts;
std::function<bool(const QString&)> gAccessCheck;

bool defaultAccessCheck(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0;
}

bool isInside(const QString& path, const QString& folder)
{
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

QList<SandboxAuthorizedLocation> sandboxAuthorizedLocations()
{
    const QVariant v = UserDefaults::standard().object(SandboxFileAccessManager::storageKey);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return {};
    const auto list = SandboxAuthorizedLocation::decodeList(v.toByteArray());
    return list ? *list : QList<SandboxAuthorizedLocation>();
}

void setSandboxAuthorizedLocations(const QList<SandboxAuthorizedLocation>& list)
{
    std::lock_guard lock(listMutex());
    UserDefaults& defaults = UserDefaults::standard();
    // A stored value that does not decode is kept aside, not lost with every grant in it.
    const QVariant old = defaults.object(SandboxFileAccessManager::storageKey);
    if (old.isValid()) {
        const bool decodes = old.typeId() == QMetaType::QByteArray && SandboxAuthorizedLocation::decodeList(old.toByteArray());
        if (!decodes)
            defaults.set(SandboxFileAccessManager::undecodableBackupKey, old);
    }
    defaults.set(SandboxFileAccessManager::storageKey, SandboxAuthorizedLocation::encodeList(list));
    NotificationCenter::defaultCenter().post(SandboxFileAccessManager::didChangeNotification);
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
    while (p.size() >= 2 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QList<SandboxAuthorizedLocation> SandboxFileAccessManager::coveringLocations(const QUrl& url) const
{
    const QString t = normalizedPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    QList<std::pair<int, SandboxAuthorizedLocation>> covering;
    for (const auto& l : sandboxAuthorizedLocations()) {
        const QString n = normalizedPath(l.displayPath);
        if (isInside(t, n))
            covering.append({Text::graphemeCount(n), l});
    }
    std::stable_sort(covering.begin(), covering.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<SandboxAuthorizedLocation> out;
    for (const auto& [len, l] : covering)
        out.append(l);
    return out;
}

std::optional<SandboxAuthorizedLocation> SandboxFileAccessManager::resolveAuthorizedLocation(const QUrl& url)
{
    std::lock_guard lock(listMutex());
    const QString fileReal = realPathOf(url.toLocalFile());
    auto drop = [](const QString& id) {
        auto list = sandboxAuthorizedLocations();
        list.removeIf([&](const SandboxAuthorizedLocation& l) { return l.id == id; });
        setSandboxAuthorizedLocations(list);
    };
    for (const SandboxAuthorizedLocation& candidate : coveringLocations(url)) {
        FolderBookmark::Resolution resolved;
        try {
            resolved = FolderBookmark::resolve(candidate.bookmarkData);
        } catch (const QuivyxError&) {
            drop(candidate.id);
            continue;
        }
        // The scope check: through a symbolic link a path can name a file outside the grant.
        if (!isInside(fileReal, resolved.path))
            continue;
        if (resolved.isStale) {
            try {
                const QByteArray fresh = FolderBookmark::create(resolved.path);
                saveAuthorizedLocation({candidate.id, candidate.displayPath, fresh});
            } catch (const QuivyxError&) {
            }
        }
        const QUrl folder = QUrl::fromLocalFile(resolved.path);
        if (startAccessingSecurityScopedResource(folder)) {
            stopAccessingSecurityScopedResource(folder);
            return candidate;
        }
        drop(candidate.id);
    }
    return std::nullopt;
}

bool SandboxFileAccessManager::hasAuthorizedAccess(const QUrl& url) { return resolveAuthorizedLocation(standardized(url)).has_value(); }

SandboxAuthorizedLocation SandboxFileAccessManager::authorizeLocation(const QUrl& folderURL)
{
    std::lock_guard lock(listMutex());
    const QUrl s = standardized(folderURL);
    const QString t = normalizedPath(s.toLocalFile());
    if (const auto existing = resolveAuthorizedLocation(s); existing && normalizedPath(existing->displayPath) != t)
        return *existing;
    const QByteArray data = FolderBookmark::create(s.toLocalFile()); // throws; the list stays unchanged
    auto list = sandboxAuthorizedLocations();
    SandboxAuthorizedLocation record;
    record.id = Uuid::make();
    for (const auto& l : list)
        if (normalizedPath(l.displayPath) == t) {
            record.id = l.id;
            break;
        }
    record.displayPath = s.toLocalFile();
    record.bookmarkData = data;
    list.removeIf([&](const SandboxAuthorizedLocation& l) {
        const QString n = normalizedPath(l.displayPath);
        return t == QLatin1String("/") ? n != QLatin1String("/") : n.startsWith(t + QLatin1Char('/'));
    });
    bool replaced = false;
    for (auto& l : list)
        if (normalizedPath(l.displayPath) == t) {
            l = record;
            replaced = true;
            break;
        }
    if (!replaced)
        list.append(record);
    setSandboxAuthorizedLocations(list);
    return record;
}

void SandboxFileAccessManager::saveAuthorizedLocation(const SandboxAuthorizedLocation& location)
{
    std::lock_guard lock(listMutex());
    auto list = sandboxAuthorizedLocations();
    bool replaced = false;
    for (auto& l : list)
        if (l.displayPath == location.displayPath || l.id == location.id) {
            l = location;
            replaced = true;
            break;
        }
    if (!replaced)
        list.append(location);
    setSandboxAuthorizedLocations(list);
}

void SandboxFileAccessManager::removeAuthorizedLocation(const QString& id)
{
    std::lock_guard lock(listMutex());
    auto list = sandboxAuthorizedLocations();
    list.removeIf([&](const SandboxAuthorizedLocation& l) { return l.id.compare(id, Qt::CaseInsensitive) == 0; });
    setSandboxAuthorizedLocations(list);
}

QuivyxError SandboxFileAccessManager::accessError()
{
    return QuivyxError(errorDomain, 2, QStringLiteral("Failed to activate security-scoped access."));
}

std::optional<SandboxFileAccessManager::Scope> SandboxFileAccessManager::enterScope(const QUrl& s)
{
    const auto location = resolveAuthorizedLocation(s);
    if (!location)
        return std::nullopt;
    const FolderBookmark::Resolution resolved = FolderBookmark::resolve(location->bookmarkData); // throws
    if (resolved.isStale) {
        try {
            saveAuthorizedLocation({location->id, location->displayPath, FolderBookmark::create(resolved.path)});
        } catch (const QuivyxError&) {
        }
    }
    const QUrl folder = QUrl::fromLocalFile(resolved.path);
    if (!startAccessingSecurityScopedResource(folder))
        throw accessError();
    return Scope{folder, true};
}

std::shared_ptr<SandboxFileAccessLease> SandboxFileAccessManager::beginAccess(const QUrl& fileURL)
{
    const QUrl u = standardized(fileURL);
    const auto scope = enterScope(u);
    if (!scope)
        return std::make_shared<SandboxFileAccessLease>(u, std::nullopt, false);
    return std::make_shared<SandboxFileAccessLease>(u, scope->folder, true);
}

bool SandboxFileAccessManager::hasAccess(const QUrl& fileURL)
{
    const QUrl u = standardized(fileURL);
    if (QFileInfo::exists(u.toLocalFile()))
        return true;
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
    if (!(check ? check(path) : defaultAccessCheck(path)))
        return false;
    std::lock_guard lock(gAccessMutex);
    ++gAccessCounts[path];
    return true;
}

void SandboxFileAccessManager::stopAccessingSecurityScopedResource(const QUrl& folderURL)
{
    std::lock_guard lock(gAccessMutex);
    const QString path = folderURL.toLocalFile();
    auto it = gAccessCounts.find(path);
    if (it == gAccessCounts.end())
        return;
    if (--it.value() <= 0)
        gAccessCounts.erase(it);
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
