#include "clipboard/ClipboardHistoryKeys.h"

#include "clipboard/ClipboardHistoryStoreError.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "platform/Keychain.h"
#include "platform/Platform.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

const QByteArray clipboardKeysSalt = QByteArrayLiteral("Molvane Snipdeck Memos Gates Unfolding rev 7");

// Every find-or-create of the material runs under this lock, so two threads of this process
// never both create material; another process is settled by the keyring's duplicate answer.
std::mutex& clipboardKeysLock()
{
    static std::mutex lock;
    return lock;
}

std::atomic<bool> clipboardKeysLocked{false};

enum class ClipboardKeysLoad { found, absent, failed };

struct ClipboardKeysLoaded {
    ClipboardKeysLoad outcome = ClipboardKeysLoad::absent;
    QByteArray material;
};

KeychainQuery clipboardKeysQuery(std::optional<bool> synchronizable)
{
    const QVariant selector = synchronizable ? QVariant(*synchronizable) : QVariant(kSecAttrSynchronizableAny);
    return keychainQueryFromClipboardHistoryMap(makeClipboardHistoryKeychainQuery(
        clipboardHistoryKeychainService, clipboardHistoryKeychainAccount, selector, true));
}

// The oldest item of 32 bytes among the matches; items of another length count as absent.
ClipboardKeysLoaded clipboardKeysLoad(std::optional<bool> synchronizable)
{
    Keychain* keychain = Platform::current().keychain;
    if (!keychain) return {ClipboardKeysLoad::failed, {}};
    KeychainResult result = keychain->findAll(clipboardKeysQuery(synchronizable));
    if (result.status == KeychainStatus::interactionNotAllowed) clipboardKeysLocked = true;
    if (result.ok() || result.status == KeychainStatus::itemNotFound) clipboardKeysLocked = false;
    if (result.status == KeychainStatus::itemNotFound) return {ClipboardKeysLoad::absent, {}};
    if (!result.ok()) return {ClipboardKeysLoad::failed, {}};
    ClipboardKeysLoaded loaded;
    for (KeychainItem& item : result.items) {
        if (loaded.outcome != ClipboardKeysLoad::found && item.data && item.data->size() == 32) {
            loaded = {ClipboardKeysLoad::found, *item.data};
        }
        if (item.data) wipeClipboardHistorySecret(*item.data);
    }
    return loaded;
}

struct ClipboardKeysAdd {
    ClipboardHistoryKeyStoreResult result;
    qint32 status;
};

ClipboardKeysAdd clipboardKeysAdd(const QByteArray& material, bool synchronizable)
{
    Keychain* keychain = Platform::current().keychain;
    if (!keychain) return {ClipboardHistoryKeyStoreResult::failed, KeychainStatus::notAvailable};
    KeychainItem item;
    item.service = clipboardHistoryKeychainService;
    item.account = clipboardHistoryKeychainAccount;
    item.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.clipboard-history");
    item.synchronizable = synchronizable;
    item.label = QStringLiteral("Quivyx Clipboard History Sync Key");
    item.comment = QStringLiteral(
        "Encrypts and identifies Quivyx Clipboard History records synced through the user's iCloud Keychain.");
    item.accessible = KeychainAccessibility::afterFirstUnlock;
    item.data = material;
    const KeychainResult result = keychain->add(item);
    wipeClipboardHistorySecret(*item.data);
    // A first key cannot be stored in a locked keyring either.
    if (result.status == KeychainStatus::interactionNotAllowed) clipboardKeysLocked = true;
    if (result.ok()) return {ClipboardHistoryKeyStoreResult::added, result.status};
    if (result.status == KeychainStatus::duplicateItem)
        return {ClipboardHistoryKeyStoreResult::alreadyPresent, result.status};
    return {ClipboardHistoryKeyStoreResult::failed, result.status};
}

// The find-or-create sequence. New material is made only after a search that answered "not
// found"; after any keyring error there is no key and nothing is created, so a locked keyring
// never leads to a second key.
std::optional<QByteArray> clipboardKeysFindOrCreate()
{
    std::lock_guard guard(clipboardKeysLock());
    ClipboardKeysLoaded loaded = clipboardKeysLoad(std::nullopt);
    if (loaded.outcome == ClipboardKeysLoad::found) return loaded.material;
    if (loaded.outcome == ClipboardKeysLoad::failed) return std::nullopt;

    auto fresh = generateClipboardHistoryKeyMaterial();
    if (!fresh) return std::nullopt;
    const auto useFresh = [&]() -> std::optional<QByteArray> { return *fresh; };
    const auto discardFresh = [&] { wipeClipboardHistorySecret(*fresh); };

    ClipboardKeysAdd added = clipboardKeysAdd(*fresh, true);
    if (added.result == ClipboardHistoryKeyStoreResult::added) return useFresh();
    if (added.result == ClipboardHistoryKeyStoreResult::failed) {
        discardFresh();
        return std::nullopt;
    }
    // Another process stored one first: keep the oldest.
    loaded = clipboardKeysLoad(std::nullopt);
    if (loaded.outcome != ClipboardKeysLoad::absent) {
        discardFresh();
        if (loaded.outcome == ClipboardKeysLoad::found) return loaded.material;
        return std::nullopt;
    }
    // The synchronizable slot holds something unusable: fall back to a device-only item.
    added = clipboardKeysAdd(*fresh, false);
    if (added.result == ClipboardHistoryKeyStoreResult::added) return useFresh();
    discardFresh();
    if (added.result == ClipboardHistoryKeyStoreResult::failed) return std::nullopt;
    loaded = clipboardKeysLoad(false);
    if (loaded.outcome == ClipboardKeysLoad::found) return loaded.material;
    return std::nullopt;
}

QByteArray clipboardKeysDerive(const QByteArray& material, const QString& label)
{
    return Crypto::hkdfSha256(material, clipboardKeysSalt, label.toUtf8(), 32);
}

[[noreturn]] void clipboardKeysCipherError(int code, const QString& text)
{
    throw QuivyxError(QStringLiteral("CryptoKit.CryptoKitError"), code, text);
}

}  // namespace

void wipeClipboardHistorySecret(QByteArray& secret)
{
    if (secret.isEmpty()) return;
    explicit_bzero(secret.data(), size_t(secret.size()));  // data() detaches: only our copy is wiped
    secret.clear();
}

KeychainQuery keychainQueryFromClipboardHistoryMap(const QVariantMap& map)
{
    KeychainQuery query;
    query.service = map.value(QStringLiteral("kSecAttrService")).toString();
    if (map.contains(QStringLiteral("kSecAttrAccount")))
        query.account = map.value(QStringLiteral("kSecAttrAccount")).toString();
    if (map.contains(QStringLiteral("kSecAttrAccessGroup")))
        query.accessGroup = map.value(QStringLiteral("kSecAttrAccessGroup")).toString();
    const QVariant synchronizable = map.value(QStringLiteral("kSecAttrSynchronizable"));
    if (synchronizable.typeId() == QMetaType::Bool)
        query.synchronizable = synchronizable.toBool();
    else
        query.synchronizable = std::nullopt;  // kSecAttrSynchronizableAny
    query.returnData = map.value(QStringLiteral("kSecReturnData")).toBool();
    return query;
}

std::optional<QByteArray> loadClipboardHistoryKeyMaterial(std::optional<bool> synchronizable)
{
    ClipboardKeysLoaded loaded = clipboardKeysLoad(synchronizable);
    if (loaded.outcome == ClipboardKeysLoad::found) return loaded.material;
    return std::nullopt;
}

std::optional<QByteArray> generateClipboardHistoryKeyMaterial()
{
    return Crypto::randomBytes(32);
}

ClipboardHistoryKeyStoreResult storeClipboardHistoryKeyMaterial(const QByteArray& material, bool synchronizable)
{
    return clipboardKeysAdd(material, synchronizable).result;
}

std::optional<QByteArray> deriveSyncSubkey(const QString& label)
{
    auto material = clipboardKeysFindOrCreate();
    if (!material) return std::nullopt;
    QByteArray key = clipboardKeysDerive(*material, label);
    wipeClipboardHistorySecret(*material);
    return key;
}

bool clipboardHistoryKeyringLocked()
{
    return clipboardKeysLocked;
}

QString hmacSHA256Hex(const QString& message, const QByteArray& key)
{
    return QString::fromLatin1(Crypto::hmacSha256(key, message.toUtf8()).toHex());
}

std::optional<ClipboardHistoryKeySet> ClipboardHistoryKeySet::derive()
{
    auto material = clipboardKeysFindOrCreate();
    if (!material) return std::nullopt;
    ClipboardHistoryKeySet keys = fromMaterial(*material);
    wipeClipboardHistorySecret(*material);
    return keys;
}

ClipboardHistoryKeySet ClipboardHistoryKeySet::fromMaterial(const QByteArray& material)
{
    // The three keys share HKDF's first step.
    QByteArray prk = Crypto::hkdfSha256Extract(material, clipboardKeysSalt);
    ClipboardHistoryKeySet keys;
    keys.m_payload = Crypto::hkdfSha256Expand(prk, ClipboardHistoryKeyLabels::payload.toUtf8(), 32);
    keys.m_contentHash = Crypto::hkdfSha256Expand(prk, ClipboardHistoryKeyLabels::contentHash.toUtf8(), 32);
    keys.m_payloadCache = Crypto::hkdfSha256Expand(prk, ClipboardHistoryKeyLabels::payloadCache.toUtf8(), 32);
    wipeClipboardHistorySecret(prk);
    return keys;
}

ClipboardHistoryKeySet::~ClipboardHistoryKeySet()
{
    // Copies share data until written; wiping detaches, so each copy clears its own bytes.
    if (m_payload.isDetached()) wipeClipboardHistorySecret(m_payload);
    if (m_contentHash.isDetached()) wipeClipboardHistorySecret(m_contentHash);
    if (m_payloadCache.isDetached()) wipeClipboardHistorySecret(m_payloadCache);
}

QString keyedContentHash(const QString& ownHash, const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (ownHash.startsWith(clipboardHistoryKeyedHashPrefix)) return ownHash;
    if (!keys)
        throw ClipboardHistoryStoreError::databaseError(ClipboardHistoryStoreMessages::contentHashKeyUnavailable);
    return clipboardHistoryKeyedHashPrefix + hmacSHA256Hex(ownHash, keys->contentHashKey());
}

QString clipboardHistoryItemRecordName(const ClipboardHistoryItem& item,
                                       const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (item.contentHash.startsWith(clipboardHistoryKeyedHashPrefix))
        return QStringLiteral("item_") + item.contentHash.mid(clipboardHistoryKeyedHashPrefix.size());
    if (keys) return QStringLiteral("item_") + hmacSHA256Hex(item.contentHash, keys->contentHashKey());
    return QStringLiteral("item_") + item.id.toLower();
}

QByteArray sealClipboardHistoryItemPayload(const ClipboardHistoryItem& item,
                                           const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (!keys) throw ClipboardHistoryStoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
    QByteArray plaintext = item.toJsonBytes();
    auto sealed = Crypto::aesGcmSeal(keys->payloadKey(), plaintext, item.id.toUpper().toUtf8());
    wipeClipboardHistorySecret(plaintext);
    if (!sealed) throw ClipboardHistoryStoreError::databaseError(ClipboardHistoryStoreMessages::encryptionFailed);
    return *sealed;
}

ClipboardHistoryItem openClipboardHistoryItemPayload(const QByteArray& payload, const QString& idText,
                                                     const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (!keys) throw ClipboardHistoryStoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
    if (payload.size() < 28) clipboardKeysCipherError(0, QStringLiteral("incorrectParameterSize"));
    auto plaintext = Crypto::aesGcmOpen(keys->payloadKey(), payload, idText.toUtf8());
    if (!plaintext) clipboardKeysCipherError(3, QStringLiteral("authenticationFailure"));
    const auto json = Json::parse(plaintext->constData(), plaintext->constData() + plaintext->size(), nullptr, false);
    wipeClipboardHistorySecret(*plaintext);
    if (json.is_discarded())
        throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("The given data was not valid JSON."));
    return ClipboardHistoryItem::fromJson(json);
}
