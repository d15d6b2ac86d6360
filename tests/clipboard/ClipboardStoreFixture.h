#pragma once

#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardHistoryDatabase.h"
#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SqliteDatabase.h"
#include "foundation/Uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A store on a real SQLite file in a private QUIVYX_HOME, keyed with known material, with the
// change notifications it posts counted.
struct ClipboardStoreFixture : ::testing::Test {
    QTemporaryDir home;
    QByteArray previousHome = qgetenv("QUIVYX_HOME");
    ClipboardTestKeychain installed;
    qint64 limit = 100;
    bool autoFavorite = false;
    qint64 threshold = 3;
    QStringList posted;
    NotificationCenter::Token observer = 0;
    std::unique_ptr<ClipboardHistoryStore> store;

    ClipboardStoreFixture()
    {
        static int argc = 1;
        static char name[] = "clipboard_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        installed.holdKnownKey();
        observer = NotificationCenter::defaultCenter().addObserver(
            clipboardHistoryDidChangeNotification,
            [this](const Notification& n) { posted << n.userInfo.value(clipboardHistoryChangeSourceKey).toString(); });
    }
    ~ClipboardStoreFixture() override
    {
        store.reset();
        NotificationCenter::defaultCenter().removeObserver(observer);
        qputenv("QUIVYX_HOME", previousHome);
    }

    QString databasePath() const { return home.filePath(QStringLiteral("history.sqlite3")); }

    ClipboardHistoryStore& open(bool background = false)
    {
        store.reset();
        ClipboardHistoryStore::Configuration configuration;
        configuration.databasePath = databasePath();
        configuration.storageLimit = [this] { return limit; };
        configuration.autoFavoriteEnabled = [this] { return autoFavorite; };
        configuration.autoFavoriteThreshold = [this] { return threshold; };
        configuration.buildIndexInBackground = background;
        store = std::make_unique<ClipboardHistoryStore>(configuration);
        return *store;
    }

    static ClipboardHistoryItem textItem(const QString& text, double at, const QString& hash = QString())
    {
        ClipboardHistoryItem item;
        item.id = Uuid::make();
        item.contentHash = hash.isEmpty() ? QStringLiteral("text-hash:") + text : hash;
        item.kind = ClipboardHistoryKind::text;
        item.operation = ClipboardHistoryOperation::copy;
        item.preview = text.left(40);
        item.fullText = text;
        item.typeIdentifiers = {QStringLiteral("public.utf8-plain-text")};
        item.itemCount = 1;
        item.byteCount = text.toUtf8().size();
        item.payloads = {{{{QStringLiteral("public.utf8-plain-text"), QString::fromLatin1(text.toUtf8().toBase64()),
                            item.byteCount}}}};
        item.createdAt = item.updatedAt = at;
        return item;
    }

    QList<ClipboardHistoryItem> all()
    {
        ClipboardHistoryQuery query;
        query.limit = 1'000'000;
        return store->fetchPage(query).items;
    }
    QStringList previews()
    {
        QStringList list;
        for (const auto& item : all()) list << item.preview;
        return list;
    }

    // A second connection on the same file, for what the store's interface cannot do.
    std::unique_ptr<SqliteDatabase> side() { return SqliteDatabase::open(databasePath()); }
    qint64 count(const QString& sql)
    {
        auto db = side();
        return std::get<qint64>(db->scalar(sql));
    }
};
