#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

class UserDefaults;

// The one place where every non-secret file of Quivyx lives, the settings suite of the
// application group and the single-instance lock.

inline const QString appGroupIdentifier = QStringLiteral("group.cn.corvane.quivyx.shared");

// $XDG_DATA_HOME/quivyx, or QUIVYX_HOME when set. Asked again at every call. Directory URLs end
// in "/"; the path functions create nothing.
QUrl sharedAppGroupContainerURL();
QUrl sharedApplicationSupportDirectoryURL();  // <container>/Library/Application Support/Quivyx/
QUrl sharedPluginsDirectoryURL();
QUrl sharedPluginOrderFileURL();
QUrl sharedLocalAppConfigsFileURL();
QUrl sharedSubscriptionAppConfigsFileURL();
QUrl sharedGlobalAppConfigsFileURL();
QUrl sharedClipboardHistoryDatabaseURL();
QUrl sharedClipboardPayloadCacheDirectoryURL();
QUrl sharedClipboardHistorySourceFileAssetsDirectoryURL();
QUrl sharedInstanceLockFileURL();

// Whether url (after resolving "." and "..") is the shared folder or lies beneath it.
bool isInsideSharedApplicationSupportDirectory(const QUrl& url);

// The defaults suite of the application group (one per process, created on first use).
UserDefaults& sharedDefaults();

// The two bundle identifiers the application ships under.
const QSet<QString>& editionBundleIdentifiers();

// The single-instance lock: an advisory lockf lock on sharedInstanceLockFileURL, held while
// the process runs. The system drops it when the process ends, however it ends.
class SharedApplicationInstanceLock {
public:
    static SharedApplicationInstanceLock& shared();

    // Constructs a lock on a given file (tests); the shared instance uses sharedInstanceLockFileURL.
    explicit SharedApplicationInstanceLock(QUrl lockFileURL);
    ~SharedApplicationInstanceLock();
    SharedApplicationInstanceLock(const SharedApplicationInstanceLock&) = delete;
    SharedApplicationInstanceLock& operator=(const SharedApplicationInstanceLock&) = delete;

    // True when the lock is held (now or already). False when the folder cannot be created, the
    // file cannot be opened or another process holds the lock; no descriptor stays open then.
    bool acquire();
    void release();

    QUrl lockFileURL;
    int fileDescriptor = -1;
};

// Keychain query entries, by plain key name.
inline const QString kSecAttrSynchronizableAny = QStringLiteral("kSecAttrSynchronizableAny");

// The query of the clipboard-history key item: kSecClass, kSecAttrService, kSecAttrAccount,
// kSecAttrAccessGroup, kSecAttrSynchronizable (the argument unchanged: a bool or
// kSecAttrSynchronizableAny), kSecUseDataProtectionKeychain; with returnData also kSecReturnData
// and kSecMatchLimit ("kSecMatchLimitOne"). Constant values are their plain names.
QVariantMap makeClipboardHistoryKeychainQuery(const QString& service, const QString& account,
                                              const QVariant& synchronizable, bool returnData);
