#include "AccessFixture.h"

#include "access/PrivateTemporaryFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class PrivateTemporaryFolderTest : public AccessTestWithTemporaryFolder {
protected:
    QString temporaryBase() const { return tmp.path() + "/quivyx-" + QString::number(::getuid()); }
};

void writeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

void makeOld(const QString& path)
{
    const timeval twoDaysAgo{std::time(nullptr) - 2 * 24 * 60 * 60, 0};
    const timeval times[2] = {twoDaysAgo, twoDaysAgo};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(PrivateTemporaryFolderTest, LivesInTheRuntimeFolderWhenThereIsOne)
{
    // Another user's folder, or one open to others, already sits at the shared temporary name.
    struct Case {
        const char* name;
        mode_t runtimeMode;   // 0: no runtime folder
        mode_t plantedMode;   // 0: nothing planted in the temporary directory
        bool plantedByOther;  // owned by another user (needs root to set up)
        bool usesRuntime;
        bool refused;
    };
    const uid_t me = ::getuid();
    const Case cases[] = {
        {"runtime folder, open folder planted", 0700, 0777, false, true, false},
        {"runtime folder, another user's folder planted", 0700, 0700, true, true, false},
        {"no runtime folder, open folder planted", 0, 0777, false, false, true},
        {"no runtime folder, nothing planted", 0, 0, false, false, false},
        {"runtime folder open to others", 0755, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plantedByOther && me != 0) continue;
        QTemporaryDir dir;
        qputenv("TMPDIR", dir.path().toUtf8());
        const QString runtime = dir.path() + "/run", base = dir.path() + "/quivyx-" + QString::number(me);
        if (c.runtimeMode) {
            ASSERT_TRUE(QDir().mkdir(runtime));
            ::chmod(QFile::encodeName(runtime).constData(), c.runtimeMode);
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        if (c.plantedMode) {
            ASSERT_TRUE(QDir().mkdir(base));
            ::chmod(QFile::encodeName(base).constData(), c.plantedMode);
            const uid_t owner = c.plantedByOther ? 65534 : me;
            ASSERT_EQ(::chown(QFile::encodeName(base).constData(), owner, owner), 0);
        }
        const std::optional<QString> folder = PrivateTemporaryFolder::folder("Resources");
        if (c.refused) {
            EXPECT_EQ(folder, std::nullopt);
        } else {
            const QString parent = c.usesRuntime ? runtime + "/quivyx" : base;
            EXPECT_EQ(folder, parent + "/Resources");
            EXPECT_EQ(modeOf(parent), mode_t(0700));
        }
        if (c.plantedMode) EXPECT_FALSE(QDir(base + "/Resources").exists());
    }
}

TEST_F(PrivateTemporaryFolderTest, FilesOfEarlierRunsOlderThanADayAreRemoved)
{
    const QString base = runtimeFolder() + "/quivyx", resources = base + "/Resources";
    ASSERT_TRUE(QDir().mkpath(resources + "/old-unique"));
    ASSERT_TRUE(QDir().mkpath(resources + "/fresh-unique"));
    for (const char* name : {"old.png", "fresh.png", ".write-abc123", "old-unique/image.png", "fresh-unique/image.png"})
        writeFile(resources + "/" + name);
    for (const char* name : {"old.png", ".write-abc123", "old-unique/image.png", "old-unique"})
        makeOld(resources + "/" + name);
    // A fresh folder keeps its fresh files but not its old ones.
    writeFile(resources + "/fresh-unique/old.png");
    makeOld(resources + "/fresh-unique/old.png");
    for (const QString& folder : {base, resources}) ::chmod(QFile::encodeName(folder).constData(), 0700);

    ASSERT_EQ(PrivateTemporaryFolder::folder("Resources"), resources);
    QStringList left;
    QDirIterator it(resources, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) left.append(it.next().mid(resources.size() + 1));
    left.sort();
    EXPECT_EQ(left, (QStringList{"fresh-unique", "fresh-unique/image.png", "fresh.png"}));

    // Once per process: what this run hands out later is left alone, however old.
    writeFile(resources + "/handed-out.png");
    makeOld(resources + "/handed-out.png");
    ASSERT_EQ(PrivateTemporaryFolder::folder("Resources"), resources);
    EXPECT_TRUE(QFile::exists(resources + "/handed-out.png"));
}

}  // namespace
