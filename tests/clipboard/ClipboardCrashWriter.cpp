// Records captures in a loop until it is killed; prints the id of each one after its commit.
#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardHistoryStore.h"
#include "foundation/Uuid.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ClipboardTestKeychain installed;
    installed.holdKnownKey();

    ClipboardHistoryStore::Configuration configuration;
    configuration.databasePath = QString::fromLocal8Bit(argv[1]);
    configuration.storageLimit = [] { return qint64(40); };  // pruning (and file removal) all the time
    configuration.autoFavoriteEnabled = [] { return false; };
    configuration.autoFavoriteThreshold = [] { return qint64(3); };
    ClipboardHistoryStore store(configuration);
    for (qint64 i = 0;; ++i) {
        ClipboardHistoryItem item;
        item.id = Uuid::make();
        item.contentHash = QStringLiteral("crash-%1").arg(i);
        item.kind = ClipboardHistoryKind::image;
        item.preview = QStringLiteral("copy %1").arg(i);
        item.fullText = item.preview;
        item.typeIdentifiers = {QStringLiteral("public.png")};
        item.previewImageDataBase64 = QString::fromLatin1(QByteArray(2048, char(i)).toBase64());
        item.previewImageTypeIdentifier = QStringLiteral("public.png");
        item.createdAt = item.updatedAt = 1000 + i;
        store.recordCapturedItem(item);
        std::printf("%s\n", qPrintable(item.id));
        std::fflush(stdout);
    }
}
