#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryPayloadCache.h"

#include <QFile>
#include <QProcess>

#include <csignal>

// A writer killed with SIGKILL in the middle of its recordings leaves a database that passes its
// integrity check, in which every row opens, every recording it reported is present and no
// stored item lacks its cache file.
TEST_F(ClipboardStoreFixture, AKilledRecordingLoopLosesNothingCommitted)
{
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUIVYX_HOME"), home.path());
    writer.setProcessEnvironment(environment);
    writer.start(qEnvironmentVariable("CLIPBOARD_CRASH_WRITER"), {databasePath()});
    ASSERT_TRUE(writer.waitForStarted());
    QStringList reported;
    while (reported.size() < 150 && writer.state() == QProcess::Running) {
        if (!writer.waitForReadyRead(30000)) break;
        while (writer.canReadLine()) reported << QString::fromLatin1(writer.readLine()).trimmed();
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished();
    while (writer.canReadLine()) reported << QString::fromLatin1(writer.readLine()).trimmed();
    ASSERT_GE(reported.size(), 150);

    {
        auto db = side();
        EXPECT_EQ(std::get<QString>(db->scalar(QStringLiteral("PRAGMA integrity_check"))), QStringLiteral("ok"));
    }
    auto& s = open();
    const auto items = all();
    EXPECT_EQ(qint64(items.size()), s.countItems({}));  // every row opens
    EXPECT_EQ(items.size(), 40);
    // The newest reported recordings are all there (older ones were pruned on purpose).
    for (const QString& id : reported.mid(reported.size() - 39)) EXPECT_TRUE(s.item(id)) << id.toStdString();
    for (const auto& item : items)
        EXPECT_TRUE(QFile::exists(ClipboardHistoryPayloadCache::previewFilePath(item.id)))
            << item.preview.toStdString();
    // Files of pruned items, removed or left by the kill, are gone after the sweep at opening.
    const QDir cache(QFileInfo(ClipboardHistoryPayloadCache::previewFilePath(items[0].id)).absolutePath());
    EXPECT_EQ(cache.entryList(QDir::Files).size(), items.size());
}
