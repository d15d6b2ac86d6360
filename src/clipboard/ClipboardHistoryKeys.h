#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

struct KeychainQuery;

// The one piece of key material of the clipboard history (32 bytes in the keyring) and the keys
// derived from it.
namespace ClipboardHistoryKeyLabels {
inline const QString payload = QStringLiteral("scrapnote-journal-sqlt-entry-bodyblobs-sealing-r4");
inline const QString contentHash = QStringLiteral("scrapnote-journal-payload-dgst-mact-r4");
inline const QString payloadCache = QStringLiteral("scrapnote-journal-bodyblobs-sealing-r4x");
}  // namespace ClipboardHistoryKeyLabels

inline const QString clipboardHistoryKeychainService = QStringLiteral("Quivyx Clipboard History");
inline const QString clipboardHistoryKeychainAccount = QStringLiteral("clipboard-history-sync-key-v1");
inline const QString clipboardHistoryKeyedHashPrefix = QStringLiteral("tenmorqe.snapfile.dgst.r9x:");

// The platform query for the map that makeClipboardHistoryKeychainQuery builds.
KeychainQuery keychainQueryFromClipboardHistoryMap(const QVariantMap& map);

// Selector: true, false, or nullopt for either class. None unless the keyring answered 32 bytes.
std::optional<QByteArray> loadClipboardHistoryKeyMaterial(std::optional<bool> synchronizable);
std::optional<QByteArray> generateClipboardHistoryKeyMaterial();
enum class ClipboardHistoryKeyStoreResult { added, alreadyPresent, failed };
ClipboardHistoryKeyStoreResult storeClipboardHistoryKeyMaterial(const QByteArray& material, bool synchronizable);

// Whether the keyring's last answer to a look-up of the material was "locked" (any thread); an
// answer with or without the item clears it, another error leaves it as it was.
bool clipboardHistoryKeyringLocked();

// Finds or creates the material under one process-wide lock and derives the key of label. None
// when the keyring failed (locked, absent, an error): then nothing new is created.
std::optional<QByteArray> deriveSyncSubkey(const QString& label);

QString hmacSHA256Hex(const QString& message, const QByteArray& key);

// The keys one store operation needs, derived from one load of the material, which is wiped at
// once; the keys are wiped when this goes.
class ClipboardHistoryKeySet {
public:
    // None when there is no key material.
    static std::optional<ClipboardHistoryKeySet> derive();
    // From given material (tests, other devices' material).
    static ClipboardHistoryKeySet fromMaterial(const QByteArray& material);
    ClipboardHistoryKeySet(const ClipboardHistoryKeySet&) = default;
    ClipboardHistoryKeySet(ClipboardHistoryKeySet&&) = default;
    ClipboardHistoryKeySet& operator=(const ClipboardHistoryKeySet&) = default;
    ~ClipboardHistoryKeySet();

    const QByteArray& payloadKey() const { return m_payload; }
    const QByteArray& contentHashKey() const { return m_contentHash; }
    const QByteArray& payloadCacheKey() const { return m_payloadCache; }

private:
    ClipboardHistoryKeySet() = default;
    QByteArray m_payload, m_contentHash, m_payloadCache;
};

// The keyed content hash: the prefix and 64 hex digits. A hash already keyed is returned as it is;
// without keys it throws ClipboardHistoryStoreError(database, content hash key unavailable).
QString keyedContentHash(const QString& ownHash, const std::optional<ClipboardHistoryKeySet>& keys);
// "item_" + the keyed digest, or + the lower-case id when no key can be had. Never fails.
QString clipboardHistoryItemRecordName(const ClipboardHistoryItem& item,
                                       const std::optional<ClipboardHistoryKeySet>& keys);

// AES-256-GCM of the item's JSON with its id text as authenticated data. Throw
// ClipboardHistoryStoreError (key unavailable, encryption failed) or DecodingError when opening.
QByteArray sealClipboardHistoryItemPayload(const ClipboardHistoryItem& item,
                                           const std::optional<ClipboardHistoryKeySet>& keys);
ClipboardHistoryItem openClipboardHistoryItemPayload(const QByteArray& payload, const QString& idText,
                                                     const std::optional<ClipboardHistoryKeySet>& keys);

// Overwrites the bytes before they are released.
void wipeClipboardHistorySecret(QByteArray& secret);
