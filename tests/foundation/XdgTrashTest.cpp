#include "foundation/Paths.h"
#include "foundation/XdgTrash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// HOME, XDG_DATA_HOME and the working directory set for one case and put back after it.
class TrashEnvironment {
public:
    TrashEnvironment(const QString& home, const std::optional<QByteArray>& dataHome, const QString& workingDirectory)
        : m_home(qgetenv("HOME")),
          m_data(qgetenv("XDG_DATA_HOME")),
          m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_cwd(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(home));
        if (dataHome)
            qputenv("XDG_DATA_HOME", *dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(workingDirectory);
    }
    ~TrashEnvironment()
    {
        QDir::setCurrent(m_cwd);
        qputenv("HOME", m_home);
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_data);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray m_home, m_data;
    bool m_hadData;
    QString m_cwd;
};

QByteArray trashReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool trashWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The home trash follows an absolute XDG_DATA_HOME and ignores a relative one (the XDG rules):
// nothing ever lands in the working directory, also when the data folder does not exist yet.
TEST(XdgTrash, ItemsGoToTheHomeTrashAndNeverIntoTheWorkingDirectory)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> dataHome;  // "@" stands for the temporary root
        QString expectedData;                // below the temporary root
    };
    const Case cases[] = {
        {"absolute, not yet made", QByteArray("@/data"), "/data"},
        {"relative", QByteArray("relative/share"), "/home/.local/share"},
        {"unset, home without .local/share", std::nullopt, "/home/.local/share"},
        {"empty", QByteArray(""), "/home/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = QDir(dir.path()).canonicalPath();
        ASSERT_TRUE(QDir().mkpath(root + "/home/Desktop/folder") && QDir().mkpath(root + "/cwd"));
        ASSERT_TRUE(trashWrite(root + "/home/Desktop/folder/c.txt", "gamma"));
        ASSERT_TRUE(trashWrite(root + "/home/Desktop/a b%.txt", "alpha"));
        std::optional<QByteArray> dataHome = c.dataHome;
        if (dataHome) dataHome->replace("@", QFile::encodeName(root));
        TrashEnvironment environment(root + "/home", dataHome, root + "/cwd");

        const QString trash = root + c.expectedData + "/Trash";
        EXPECT_EQ(XdgTrash::homeTrashFolder(), trash);
        EXPECT_TRUE(XdgTrash::moveToTrash(root + "/home/Desktop/folder"));
        EXPECT_TRUE(XdgTrash::moveToTrash(root + "/home/Desktop/a b%.txt"));
        EXPECT_FALSE(XdgTrash::moveToTrash(root + "/home/Desktop/gone.txt"));

        EXPECT_FALSE(QFile::exists(root + "/home/Desktop/folder"));
        EXPECT_EQ(trashReadAll(trash + "/files/folder/c.txt"), "gamma");
        EXPECT_EQ(trashReadAll(trash + "/files/a b%.txt"), "alpha");
        const QByteArray info = trashReadAll(trash + "/info/a b%.txt.trashinfo");
        EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QFile::encodeName(root) + "/home/Desktop/a%20b%25.txt\n"))
            << info.constData();
        EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.constData();
        EXPECT_EQ(QFile::permissions(trash) & QFileDevice::ReadOther, 0);
        EXPECT_EQ(QDir(root + "/cwd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// A second item of the same name takes a new name; neither the first item nor its record change.
TEST(XdgTrash, ASecondItemOfTheSameNameKeepsTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    TrashEnvironment environment(root, QFile::encodeName(root + "/data"), root);
    for (const QByteArray text : {"one", "two"}) {
        ASSERT_TRUE(trashWrite(root + "/note.txt", text));
        EXPECT_TRUE(XdgTrash::moveToTrash(root + "/note.txt"));
    }
    EXPECT_EQ(trashReadAll(root + "/data/Trash/files/note.txt"), "one");
    EXPECT_EQ(trashReadAll(root + "/data/Trash/files/note.txt.2"), "two");
    EXPECT_TRUE(QFile::exists(root + "/data/Trash/info/note.txt.trashinfo"));
    EXPECT_TRUE(QFile::exists(root + "/data/Trash/info/note.txt.2.trashinfo"));
}

TEST(XdgPaths, RelativeEntriesAreIgnored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TrashEnvironment environment(dir.path(), QByteArray("share"), dir.path());
    EXPECT_EQ(QuivyxPaths::xdgBaseFolder("XDG_DATA_HOME", ".local/share"), dir.path() + "/.local/share");
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "relative:/opt/share/:/usr/share");
    EXPECT_EQ(QuivyxPaths::xdgBaseFolderList("XDG_DATA_DIRS", {"/fallback"}),
              QStringList({"/opt/share", "/usr/share"}));
    qputenv("XDG_DATA_DIRS", "relative:other");
    EXPECT_EQ(QuivyxPaths::xdgBaseFolderList("XDG_DATA_DIRS", {"/fallback"}), QStringList({"/fallback"}));
    qputenv("XDG_DATA_DIRS", saved);
}
