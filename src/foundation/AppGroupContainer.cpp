#include "foundation/AppGroupContainer.h"

#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString directory(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QUrl supportEntry(const QString& name, bool isDirectory)
{
    const QString base = sharedApplicationSupportDirectoryURL().toLocalFile();
    return QUrl::fromLocalFile(isDirectory ? directory(base + name) : base + name);
}
}  // namespace

QUrl sharedAppGroupContainerURL()
{
    return QUrl::fromLocalFile(directory(QuivyxPaths::dataHome()));
}

QUrl sharedApplicationSupportDirectoryURL()
{
    return QUrl::fromLocalFile(sharedAppGroupContainerURL().toLocalFile() +
                               QStringLiteral("Library/Application Support/Quivyx/"));
}

QUrl sharedPluginsDirectoryURL()
{
    return supportEntry(QStringLiteral("Plugins"), true);
}
QUrl sharedPluginOrderFileURL()
{
    return supportEntry(QStringLiteral("plugin_order.json"), false);
}
QUrl sharedLocalAppConfigsFileURL()
{
    return supportEntry(QStringLiteral("app_configs_local.json"), false);
}
QUrl sharedSubscriptionAppConfigsFileURL()
{
    return supportEntry(QStringLiteral("app_configs_subscription.json"), false);
}
QUrl sharedGlobalAppConfigsFileURL()
{
    return supportEntry(QStringLiteral("app_configs_global.json"), false);
}
QUrl sharedClipboardHistoryDatabaseURL()
{
    return supportEntry(QStringLiteral("clipboard_history_grdb.sqlite3"), false);
}
QUrl sharedClipboardPayloadCacheDirectoryURL()
{
    return supportEntry(QStringLiteral("clipboard_payload_cache"), true);
}
QUrl sharedClipboardHistorySourceFileAssetsDirectoryURL()
{
    return supportEntry(QStringLiteral("ClipboardHistorySourceFileAssets"), true);
}
QUrl sharedInstanceLockFileURL()
{
    return supportEntry(QStringLiteral("quivyx.instance.lock"), false);
}

bool isInsideSharedApplicationSupportDirectory(const QUrl& url)
{
    if (!url.isLocalFile()) return false;
    const QString folder = QDir::cleanPath(sharedApplicationSupportDirectoryURL().toLocalFile());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

UserDefaults& sharedDefaults()
{
    return UserDefaults::suite(appGroupIdentifier);
}

const QSet<QString>& editionBundleIdentifiers()
{
    static const QSet<QString> identifiers{QStringLiteral("cn.corvane.quivyx"),
                                           QStringLiteral("cn.corvane.Quivyx.website")};
    return identifiers;
}

SharedApplicationInstanceLock& SharedApplicationInstanceLock::shared()
{
    // Kept until the process ends; the system drops the lock then.
    static auto* lock = new SharedApplicationInstanceLock(sharedInstanceLockFileURL());
    return *lock;
}

SharedApplicationInstanceLock::SharedApplicationInstanceLock(QUrl url) : lockFileURL(std::move(url)) {}

SharedApplicationInstanceLock::~SharedApplicationInstanceLock()
{
    release();
}

bool SharedApplicationInstanceLock::acquire()
{
    if (fileDescriptor >= 0) return true;
    const QString path = lockFileURL.toLocalFile();
    if (path.isEmpty()) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const QByteArray native = QFile::encodeName(path);
    // No O_TRUNC: the file is never emptied; O_CLOEXEC: a relaunched or spawned process must not inherit it.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::lockf(fd, F_TLOCK, 0) != 0) {
        ::close(fd);
        return false;
    }
    fileDescriptor = fd;
    return true;
}

void SharedApplicationInstanceLock::release()
{
    if (fileDescriptor < 0) return;
    ::lockf(fileDescriptor, F_ULOCK, 0);
    ::close(fileDescriptor);
    fileDescriptor = -1;
}

QVariantMap makeClipboardHistoryKeychainQuery(const QString& service, const QString& account,
                                              const QVariant& synchronizable, bool returnData)
{
    QVariantMap query{
        {QStringLiteral("kSecClass"), QStringLiteral("kSecClassGenericPassword")},
        {QStringLiteral("kSecAttrService"), service},
        {QStringLiteral("kSecAttrAccount"), account},
        {QStringLiteral("kSecAttrAccessGroup"), QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.clipboard-history")},
        {QStringLiteral("kSecAttrSynchronizable"), synchronizable},
        {QStringLiteral("kSecUseDataProtectionKeychain"), true},
    };
    if (returnData) {
        query.insert(QStringLiteral("kSecReturnData"), true);
        query.insert(QStringLiteral("kSecMatchLimit"), QStringLiteral("kSecMatchLimitOne"));
    }
    return query;
}
