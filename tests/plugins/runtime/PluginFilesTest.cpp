#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A temporary home with a desktop of which one file is selected, a hidden file, a sub-folder, a
// link leading out of the desktop and a file beyond it.
class PluginFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        root = QDir(dir.path()).canonicalPath();
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root + "/home"));
        QDir().mkpath(root + "/home/Desktop/sub");
        QDir().mkpath(root + "/outside");
        writeFile(root + "/home/Desktop/a.txt", "alpha");
        writeFile(root + "/home/Desktop/b.txt", "beta");
        writeFile(root + "/home/Desktop/.hidden", "h");
        writeFile(root + "/home/Desktop/empty.bin", "");
        writeFile(root + "/outside/secret.txt", "secret");
        QFile::link(root + "/outside", root + "/home/Desktop/link");
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions, QStringList selected = {"a.txt", "empty.bin"})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.files");
        plugin->permissions = std::move(permissions);
        ActionContext context;
        for (const QString& name : selected)
            context.selectedFileURLs.append(QUrl::fromLocalFile(root + "/home/Desktop/" + name));
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }

    QTemporaryDir dir;
    QString root;
    QByteArray savedHome;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginFilesTest, SelectedFilesAreReadableAndTheirFolderIsInScope)
{
    auto files = api({PluginPermission::localFileRead});
    const QVariantMap metadata = files->getFileMetadata(QStringLiteral("  ~/Desktop/a.txt \n"));
    EXPECT_EQ(metadata.value("path").toString(), root + "/home/Desktop/a.txt");
    EXPECT_EQ(metadata.value("fileName").toString(), "a.txt");
    EXPECT_EQ(metadata.value("fileExtension").toString(), "txt");
    EXPECT_EQ(metadata.value("size").toLongLong(), 5);
    EXPECT_FALSE(metadata.value("isDirectory").toBool());
    EXPECT_EQ(metadata.value("mimeType").toString(), "text/plain");
    EXPECT_EQ(metadata.value("contentType").toString(), "public.plain-text");
    EXPECT_EQ(files->readLocalTextFile(QStringLiteral("~/Desktop/a.txt")), QStringLiteral("alpha"));
    EXPECT_EQ(files->readLocalFile(root + "/home/Desktop/sub/../a.txt"), QStringLiteral("YWxwaGE="));
    EXPECT_EQ(files->readLocalFile(root + "/home/Desktop/empty.bin"), QString(""));

    // The neighbour is in the wide scope only.
    EXPECT_TRUE(files->getFileMetadata(root + "/home/Desktop/b.txt").isEmpty());
    EXPECT_EQ(files->readLocalFile(root + "/home/Desktop/b.txt"), std::nullopt);
    EXPECT_TRUE(files->fileExists(QStringLiteral("~/Desktop/sub/../b.txt")));
    EXPECT_TRUE(files->directoryExists(QStringLiteral("~/Desktop/sub")));
    EXPECT_FALSE(files->fileExists(QStringLiteral("~/Desktop/sub")));
    EXPECT_FALSE(files->directoryExists(QStringLiteral("~/Desktop/a.txt")));
    EXPECT_FALSE(files->fileExists(QStringLiteral("~/Desktop/missing.txt")));

    QStringList names;
    for (const QVariant& entry : files->listDirectory(QStringLiteral("~/Desktop")))
        names << entry.toMap().value("fileName").toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "empty.bin", "link", "sub"}));
    EXPECT_TRUE(files->listDirectory(QStringLiteral("~/Desktop/a.txt")).isEmpty());
    EXPECT_EQ(files->getFileMetadata(QStringLiteral(" \n ")), QVariantMap());
}

TEST_F(PluginFilesTest, LinksAndOtherHomesLeadNowhere)
{
    auto files = api({PluginPermission::localFileRead});
    EXPECT_FALSE(files->fileExists(QStringLiteral("~/Desktop/link/secret.txt")));
    EXPECT_TRUE(files->listDirectory(QStringLiteral("~/Desktop/link")).isEmpty());
    EXPECT_FALSE(files->directoryExists(QStringLiteral("~root/")));
    // A downloaded file is readable wherever it is.
    files->addTransientAccessibleFilePath(root + "/outside/secret.txt");
    EXPECT_EQ(files->readLocalTextFile(QStringLiteral("~/Desktop/link/secret.txt")), QStringLiteral("secret"));
}

TEST_F(PluginFilesTest, PermissionsAndTheReadLimit)
{
    auto none = api({});
    EXPECT_TRUE(none->getFileMetadata(QStringLiteral("~/Desktop/a.txt")).isEmpty());
    EXPECT_EQ(none->readLocalTextFile(QStringLiteral("~/Desktop/a.txt")), std::nullopt);
    EXPECT_TRUE(none->listDirectory(QStringLiteral("~/Desktop")).isEmpty());
    EXPECT_FALSE(none->fileExists(QStringLiteral("~/Desktop/a.txt")));
    auto writer = api({PluginPermission::localFileWrite});
    EXPECT_TRUE(writer->fileExists(QStringLiteral("~/Desktop/a.txt")));
    EXPECT_EQ(writer->readLocalFile(QStringLiteral("~/Desktop/a.txt")), std::nullopt);

    // One byte over the limit (a sparse file: nothing is written to disk).
    QFile big(root + "/home/Desktop/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(PluginAPI::maximumReadBytes + 1));
    big.close();
    auto reader = api({PluginPermission::localFileRead}, {"big.bin"});
    EXPECT_EQ(reader->getFileMetadata(QStringLiteral("~/Desktop/big.bin")).value("size").toLongLong(),
              PluginAPI::maximumReadBytes + 1);
    EXPECT_EQ(reader->readLocalFile(QStringLiteral("~/Desktop/big.bin")), std::nullopt);
}

}  // namespace
