// Interoperation with real tools: archives made by Debian's zip read with both readers; packages
// made by the deterministic writer tested by unzip and read back by Python's zipfile.
#include "ZipTestSupport.h"

#include "core/ZipReader.h"
#include "foundation/Crypto.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/QuivyxSourceArchiveConverter.h"
#include "plugins/format/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out) c = char(rng.bounded(256));
    return out;
}

// The plug-in folder as a Mac would zip it: a top folder, Finder metadata and resource forks.
QMap<QString, QByteArray> pluginTree()
{
    return {
        {"MyPlugin/manifest.json",
         R"({"identifier":"com.example.p","name":"P","author":"A","description":"D","version":"1","actions":[{"script":"main.js"}]})"},
        {"MyPlugin/main.js", QByteArray("function run(input) { return input.toUpperCase(); }\n").repeated(40)},
        {"MyPlugin/assets/icon.png", randomBytes(3000, 7)},
        {"MyPlugin/.DS_Store", randomBytes(64, 8)},
        {"__MACOSX/MyPlugin/._main.js", randomBytes(120, 9)},
    };
}

QUrl zipWithTool(const Scratch& dir, const QString& name, const QStringList& options)
{
    const auto tree = pluginTree();
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) dir.write("tree/" + it.key(), it.value());
    QByteArray out;
    const int rc = run("zip", QStringList{"-q", "-r"} + options + QStringList{dir.path(name), "MyPlugin", "__MACOSX"},
                       dir.path("tree"), &out);
    EXPECT_EQ(rc, 0) << out.constData();
    return QUrl::fromLocalFile(dir.path(name));
}

}  // namespace

TEST(ZipInterop, ArchivesOfTheZipToolReadWithBothReaders)
{
    Scratch dir;
    for (const QStringList& options : {QStringList{"-0"}, QStringList{"-9"}}) {
        const QUrl url = zipWithTool(dir, "pkg" + options.join("") + ".zip", options);
        ZipReader app(url);
        QuivyxCore::ZipReader core(url);
        EXPECT_TRUE(app.entries().contains("MyPlugin/"));
        EXPECT_TRUE(app.entries().contains("__MACOSX/MyPlugin/._main.js"));
        EXPECT_EQ(app.entries().size(), core.entries().size());
        const auto tree = pluginTree();
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            ASSERT_TRUE(app.entries().contains(it.key())) << qPrintable(it.key());
            EXPECT_EQ(app.extractData(app.entries().value(it.key()), noMaximum), it.value()) << qPrintable(it.key());
            EXPECT_EQ(core.extractData(core.entries().value(it.key()), noMaximum), it.value()) << qPrintable(it.key());
        }
        const quint16 method = app.entries().value("MyPlugin/main.js").compressionMethod;
        EXPECT_EQ(method, options.first() == "-0" ? 0 : 8);
        // The lookup skips metadata and finds the manifest inside the top folder.
        EXPECT_EQ(app.findEntry("main.js")->path, "MyPlugin/main.js");
        EXPECT_EQ(app.findEntry("manifest.json")->path, "MyPlugin/manifest.json");

        // The converter takes the same archive to exactly the plug-in's files.
        const QuivyxSourceFileMap files =
            QuivyxSourceArchiveConverter::filesFromArchive(url, QuivyxSourceLimits::standard);
        EXPECT_EQ(files.keys(), (QStringList{"assets/icon.png", "main.js", "manifest.json"}));
        EXPECT_EQ(files.value("main.js"), tree.value("MyPlugin/main.js"));
    }
}

TEST(ZipInterop, CommentHoldingTheEndSignatureIsTakenAsTheEndRecord)
{
    Scratch dir;
    const QUrl url = zipWithTool(dir, "commented.zip", {"-0"});
    // Before: a valid archive.
    EXPECT_NO_THROW(ZipReader{url});
    QByteArray out;
    const QByteArray comment("see PK\x05\x06 here\n");
    ASSERT_EQ(run("zip", {"-q", "-z", dir.path("commented.zip")}, {}, &out, comment), 0) << out.constData();
    ASSERT_TRUE(dir.read("commented.zip").contains(comment.trimmed()));
    // The later signature in the comment wins; what follows it is no end record.
    EXPECT_THROW(ZipReader{url}, ZipReaderError);
    EXPECT_THROW(QuivyxCore::ZipReader{url}, QuivyxCore::ZipReaderError);
}

TEST(ZipInterop, WriterPackagesPassUnzipAndPythonZipfile)
{
    Scratch dir;
    QuivyxSourceFileMap files{
        {"manifest.json", "{}"},
        {"main.js", "console.log(1)\n"},
        {QString::fromUtf8("donn\u00e9es/\u00e9t\u00e9.txt"), "summer"},
        {"assets/icon.png", randomBytes(5000, 3)},
        {"empty.txt", ""},
    };
    const QByteArray archive = DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard);
    dir.write("pkg.zip", archive);

    QByteArray out;
    EXPECT_EQ(run("unzip", {"-t", "-qq", dir.path("pkg.zip")}, {}, &out), 0) << out.constData();
    ASSERT_EQ(run("unzip", {"-o", "-qq", dir.path("pkg.zip"), "-d", dir.path("out")}, {}, &out), 0) << out.constData();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = dir.path("out/" + it.key());
        EXPECT_EQ(dir.read("out/" + it.key()), it.value()) << qPrintable(it.key());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << qPrintable(it.key());
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }

    const char* script = R"(
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(json.dumps({i.filename: [hashlib.sha256(z.read(i)).hexdigest(), i.date_time[0], i.compress_type]
                  for i in z.infolist()}))
)";
    ASSERT_EQ(run("python3", {"-c", script, dir.path("pkg.zip")}, {}, &out), 0) << out.constData();
    const QJsonObject seen = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(seen.size(), files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QJsonArray info = seen.value(it.key()).toArray();
        EXPECT_EQ(info.at(0).toString(), QString::fromLatin1(Crypto::sha256(it.value()).toHex()))
            << qPrintable(it.key());
        EXPECT_EQ(info.at(1).toInt(), 1980);
        EXPECT_EQ(info.at(2).toInt(), 0);
    }
    // Writing the same file map again gives the same bytes.
    EXPECT_EQ(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard), archive);
}
