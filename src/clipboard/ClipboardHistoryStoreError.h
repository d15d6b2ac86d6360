#pragma once

#include "foundation/QuivyxError.h"

// The store's error: `database` with its message, or `databaseUnavailable`.
class ClipboardHistoryStoreError : public QuivyxError {
public:
    enum Case { database = 0, databaseUnavailable = 1 };

    static ClipboardHistoryStoreError databaseError(QString message)
    {
        return ClipboardHistoryStoreError(database, std::move(message));
    }
    static ClipboardHistoryStoreError unavailable()
    {
        return ClipboardHistoryStoreError(databaseUnavailable,
                                          QStringLiteral("Clipboard history database is unavailable."));
    }

    Case errorCase() const { return Case(code); }

private:
    ClipboardHistoryStoreError(Case c, QString message)
        : QuivyxError(QStringLiteral("ClipboardHistoryStore.StoreError"), c, std::move(message))
    {}
};

namespace ClipboardHistoryStoreMessages {
inline const QString itemIdMissing = QStringLiteral("Clipboard history item id is missing.");
inline const QString itemPayloadMissing = QStringLiteral("Clipboard history item payload is missing.");
inline const QString encryptionKeyUnavailable = QStringLiteral("Clipboard history encryption key is unavailable.");
inline const QString encryptionFailed = QStringLiteral("Clipboard history encryption failed.");
inline const QString contentHashKeyUnavailable = QStringLiteral("Clipboard history content hash key is unavailable.");
}  // namespace ClipboardHistoryStoreMessages
