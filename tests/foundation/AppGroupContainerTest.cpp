#include "TestSupport.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int openDescriptorCount()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// Holds the lock in a child process until told to stop.
class OtherProcessHolding {
public:
    explicit OtherProcessHolding(const QString& path)
    {
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0) return;
        const QByteArray native = QFile::encodeName(path);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(stop[1]);
            int fd = open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            char ok = (fd >= 0 && lockf(fd, F_TLOCK, 0) == 0) ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(stop[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        m_stopFd = stop[1];
        char ok = 'n';
        m_locked = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~OtherProcessHolding()
    {
        if (m_pid > 0) {
            close(m_stopFd);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_stopFd = -1;
    bool m_locked = false;
};
}  // namespace

TEST(AppGroupContainer, LayoutUnderTheContainer)
{
    TemporaryHome home;
    const QString support = home.path() + QStringLiteral("/Library/Application Support/Quivyx/");
    EXPECT_EQ(sharedAppGroupContainerURL().toLocalFile(), home.path() + QLatin1Char('/'));
    EXPECT_EQ(sharedApplicationSupportDirectoryURL().toLocalFile(), support);
    const std::pair<QUrl, QString> entries[] = {
        {sharedPluginsDirectoryURL(), "Plugins/"},
        {sharedPluginOrderFileURL(), "plugin_order.json"},
        {sharedLocalAppConfigsFileURL(), "app_configs_local.json"},
        {sharedSubscriptionAppConfigsFileURL(), "app_configs_subscription.json"},
        {sharedGlobalAppConfigsFileURL(), "app_configs_global.json"},
        {sharedClipboardHistoryDatabaseURL(), "clipboard_history_grdb.sqlite3"},
        {sharedClipboardPayloadCacheDirectoryURL(), "clipboard_payload_cache/"},
        {sharedClipboardHistorySourceFileAssetsDirectoryURL(), "ClipboardHistorySourceFileAssets/"},
        {sharedInstanceLockFileURL(), "quivyx.instance.lock"},
    };
    for (const auto& [url, name] : entries) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), support + name);
    }
    EXPECT_FALSE(QDir(home.path() + "/Library").exists());  // forming paths creates nothing
    EXPECT_EQ(sharedDefaults().suiteName(), QStringLiteral("group.cn.corvane.quivyx.shared"));
    EXPECT_EQ(editionBundleIdentifiers(), (QSet<QString>{"cn.corvane.quivyx", "cn.corvane.Quivyx.website"}));
}

TEST(AppGroupContainer, ContainerFollowsXdgDataHome)
{
    const QByteArray savedHome = qgetenv("QUIVYX_HOME"), savedData = qgetenv("XDG_DATA_HOME");
    qunsetenv("QUIVYX_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(sharedAppGroupContainerURL().toLocalFile(), QStringLiteral("/tmp/xdg-data/quivyx/"));
    qputenv("QUIVYX_HOME", savedHome);
    if (savedData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
}

TEST(AppGroupContainer, InsideTheSharedFolder)
{
    TemporaryHome home;
    const QString support = sharedApplicationSupportDirectoryURL().toLocalFile();
    struct Case {
        QString path;
        bool inside;
    };
    const Case cases[] = {
        {support, true},
        {support.chopped(1), true},
        {support + "Plugins/a.zip", true},
        {support + "../Quivyx/x.json", true},    // re-enters through ".."
        {support + "../Quivyx2/x.json", false},  // sibling with the same beginning
        {home.path() + "/Library/Application Support/Quivyx2", false},
        {support + "..", false},
        {support + "./a/../b", true},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInsideSharedApplicationSupportDirectory(QUrl::fromLocalFile(c.path)), c.inside)
            << c.path.toStdString();
    EXPECT_FALSE(isInsideSharedApplicationSupportDirectory(QUrl("https://example.com/" + support)));
}

TEST(InstanceLock, AcquireReleaseAndSecondAcquire)
{
    TemporaryHome home;
    SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
    lock.release();  // not held: nothing happens
    EXPECT_EQ(lock.fileDescriptor, -1);
    ASSERT_TRUE(lock.acquire());
    EXPECT_GE(lock.fileDescriptor, 0);
    const int fd = lock.fileDescriptor;
    const int open = openDescriptorCount();
    EXPECT_TRUE(lock.acquire());  // held already: nothing opened again
    EXPECT_EQ(lock.fileDescriptor, fd);
    EXPECT_EQ(openDescriptorCount(), open);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    lock.release();
    EXPECT_EQ(lock.fileDescriptor, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);                                      // closed
    EXPECT_TRUE(lock.acquire());                                            // can be taken again
    EXPECT_TRUE(QFile::exists(sharedInstanceLockFileURL().toLocalFile()));  // never deleted
}

TEST(InstanceLock, AnotherProcessHoldsIt)
{
    TemporaryHome home;
    const QString path = sharedInstanceLockFileURL().toLocalFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
    {
        OtherProcessHolding other(path);
        ASSERT_TRUE(other.locked());
        const int open = openDescriptorCount();
        EXPECT_FALSE(lock.acquire());
        EXPECT_EQ(lock.fileDescriptor, -1);
        EXPECT_EQ(openDescriptorCount(), open);  // no descriptor left behind
    }
    EXPECT_TRUE(lock.acquire());  // the other process ended: its lock went with it
}

TEST(InstanceLock, FileModeAndContentsKept)
{
    TemporaryHome home;
    const QString path = sharedInstanceLockFileURL().toLocalFile();
    {
        SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
        const mode_t oldMask = umask(0);
        const bool acquired = lock.acquire();
        umask(oldMask);
        ASSERT_TRUE(acquired);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // An existing file is neither truncated nor changed in mode.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous contents");
    }
    chmod(QFile::encodeName(path).constData(), 0640);
    SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
    ASSERT_TRUE(lock.acquire());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous contents"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(InstanceLock, FailuresGiveFalse)
{
    TemporaryHome home;
    // The folder cannot be created: a file stands where it should be.
    QDir().mkpath(home.path() + "/Library/Application Support");
    {
        QFile blocker(home.path() + "/Library/Application Support/Quivyx");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const int open = openDescriptorCount();
    SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.fileDescriptor, -1);
    SharedApplicationInstanceLock noPath{QUrl()};
    EXPECT_FALSE(noPath.acquire());
    EXPECT_EQ(openDescriptorCount(), open);
}

TEST(AppGroupContainer, ClipboardHistoryKeychainQuery)
{
    const QVariantMap plain = makeClipboardHistoryKeychainQuery("svc", "acct", false, false);
    EXPECT_EQ(plain.size(), 6);
    EXPECT_EQ(plain.value("kSecClass"), QStringLiteral("kSecClassGenericPassword"));
    EXPECT_EQ(plain.value("kSecAttrService"), QStringLiteral("svc"));
    EXPECT_EQ(plain.value("kSecAttrAccount"), QStringLiteral("acct"));
    EXPECT_EQ(plain.value("kSecAttrAccessGroup"), QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.clipboard-history"));
    EXPECT_EQ(plain.value("kSecAttrSynchronizable"), QVariant(false));
    EXPECT_EQ(plain.value("kSecUseDataProtectionKeychain"), QVariant(true));
    const QVariantMap withData = makeClipboardHistoryKeychainQuery("svc", "acct", kSecAttrSynchronizableAny, true);
    EXPECT_EQ(withData.size(), 8);
    EXPECT_EQ(withData.value("kSecAttrSynchronizable"), kSecAttrSynchronizableAny);
    EXPECT_EQ(withData.value("kSecReturnData"), QVariant(true));
    EXPECT_EQ(withData.value("kSecMatchLimit"), QStringLiteral("kSecMatchLimitOne"));
}
