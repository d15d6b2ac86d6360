#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/ClipboardHistoryStoreError.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A keyring in which another process adds its own material between our search and our add.
class KeysRacingKeychain : public FakeKeychain {
public:
    QByteArray otherMaterial = QByteArray(32, '\x07');
    KeychainResult add(const KeychainItem& item) override
    {
        if (!m_raced) {
            m_raced = true;
            KeychainItem other = item;
            other.data = otherMaterial;
            FakeKeychain::add(other);
        }
        return FakeKeychain::add(item);
    }

private:
    bool m_raced = false;
};

}  // namespace

struct KeysFixture : ::testing::Test {
    ClipboardTestKeychain installed;
    FakeKeychain& keychain = installed.keychain;

    KeychainItem stored(const QByteArray& data, bool synchronizable)
    {
        KeychainItem item;
        item.service = clipboardHistoryKeychainService;
        item.account = clipboardHistoryKeychainAccount;
        item.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.clipboard-history");
        item.synchronizable = synchronizable;
        item.data = data;
        return item;
    }
    int addCount() const
    {
        int n = 0;
        for (const QString& line : keychain.log()) n += line.startsWith(QStringLiteral("add"));
        return n;
    }
};

namespace {

ClipboardHistoryItem keysItem()
{
    ClipboardHistoryItem item;
    item.id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    item.contentHash = QStringLiteral("text:h\u00e9llo");
    item.kind = ClipboardHistoryKind::text;
    item.preview = QStringLiteral("h\u00e9llo");
    item.createdAt = item.updatedAt = 1700000000;
    return item;
}

}  // namespace

TEST_F(KeysFixture, FirstUseCreatesOneSynchronizableItemAndLaterUsesReadIt)
{
    const auto first = deriveSyncSubkey(ClipboardHistoryKeyLabels::payload);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 32);
    const auto items = keychain.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].synchronizable);
    EXPECT_EQ(items[0].data->size(), 32);
    EXPECT_EQ(items[0].accessible, KeychainAccessibility::afterFirstUnlock);
    EXPECT_EQ(items[0].label, QStringLiteral("Quivyx Clipboard History Sync Key"));

    EXPECT_EQ(deriveSyncSubkey(ClipboardHistoryKeyLabels::payload), first);
    EXPECT_NE(deriveSyncSubkey(ClipboardHistoryKeyLabels::contentHash), first);
    EXPECT_EQ(keychain.items().size(), 1);
}

TEST_F(KeysFixture, DerivationMatchesKnownAnswers)
{
    keychain.setItems({stored(clipboardTestMaterial(), true)});
    EXPECT_EQ(deriveSyncSubkey(ClipboardHistoryKeyLabels::contentHash)->toHex(),
              "bb9d31a04e266705a50c722877726e5fe7ea902122581469d2b661f52ed982a2");
    const auto keys = ClipboardHistoryKeySet::derive();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->payloadKey().toHex(), "f1c43ccd61856d3a96b426fb710e0ea97255a36e04e2ec53ee82ef850cb97c54");
    const QString keyed = keyedContentHash(QStringLiteral("text:h\u00e9llo"), keys);
    EXPECT_EQ(keyed, QStringLiteral("tenmorqe.snapfile.dgst.r9x:"
                                    "da5e0738a0cd1b4cce1c50f8663dcfc74e3ea4b1d7f938cd730e8d13eae6ba98"));
    EXPECT_EQ(keyed.size(), 91);
    EXPECT_EQ(keyedContentHash(keyed, std::nullopt), keyed);  // already keyed: no key needed
    EXPECT_EQ(clipboardHistoryItemRecordName(keysItem(), keys),
              QStringLiteral("item_da5e0738a0cd1b4cce1c50f8663dcfc74e3ea4b1d7f938cd730e8d13eae6ba98"));
    ClipboardHistoryItem prefixed = keysItem();
    prefixed.contentHash = keyed;
    EXPECT_EQ(clipboardHistoryItemRecordName(prefixed, std::nullopt),
              QStringLiteral("item_da5e0738a0cd1b4cce1c50f8663dcfc74e3ea4b1d7f938cd730e8d13eae6ba98"));
    EXPECT_EQ(clipboardHistoryItemRecordName(keysItem(), std::nullopt),
              QStringLiteral("item_e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
}

TEST_F(KeysFixture, MaterialOfAnotherLengthCountsAsAbsentAndIsNeverReplaced)
{
    keychain.setItems({stored(QByteArray(16, 'x'), true)});
    const auto key = deriveSyncSubkey(ClipboardHistoryKeyLabels::payload);
    ASSERT_TRUE(key);
    const auto items = keychain.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].data, QByteArray(16, 'x'));
    EXPECT_FALSE(items[1].synchronizable);  // the device-only fallback
    EXPECT_EQ(deriveSyncSubkey(ClipboardHistoryKeyLabels::payload), key);
}

TEST_F(KeysFixture, AKeyringErrorGivesNoKeyAndCreatesNothing)
{
    for (const qint32 status :
         {KeychainStatus::interactionNotAllowed, KeychainStatus::notAvailable, KeychainStatus::ioError}) {
        SCOPED_TRACE(status);
        keychain.setFailure(status);
        keychain.clearLog();
        EXPECT_FALSE(deriveSyncSubkey(ClipboardHistoryKeyLabels::payload));
        EXPECT_FALSE(ClipboardHistoryKeySet::derive());
        EXPECT_EQ(addCount(), 0);
    }
    keychain.setFailure(KeychainStatus::success);
    EXPECT_TRUE(keychain.items().isEmpty());

    // A failed add (not a duplicate) gives no key either, and no second attempt.
    keychain.clearLog();
    keychain.failNext(QStringLiteral("add"), KeychainStatus::ioError);
    EXPECT_FALSE(deriveSyncSubkey(ClipboardHistoryKeyLabels::payload));
    EXPECT_EQ(addCount(), 1);
    EXPECT_TRUE(keychain.items().isEmpty());
}

TEST_F(KeysFixture, WithoutAnyKeyringThereIsNoKey)
{
    Platform services = Platform::current();
    services.keychain = nullptr;
    Platform::install(services);
    EXPECT_FALSE(ClipboardHistoryKeySet::derive());
}

TEST(ClipboardHistoryKeysRace, AnotherProcessFirstMeansItsMaterialIsUsed)
{
    KeysRacingKeychain keychain;
    Platform services = Platform::current();
    services.keychain = &keychain;
    Platform::install(services);
    const auto key = ClipboardHistoryKeySet::derive();
    services.keychain = nullptr;
    Platform::install(services);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->payloadKey(), ClipboardHistoryKeySet::fromMaterial(keychain.otherMaterial).payloadKey());
    EXPECT_EQ(keychain.items().size(), 1);
}

TEST_F(KeysFixture, ThreadsRacingOnAnEmptyKeyringEndWithOneKey)
{
    std::vector<std::thread> threads;
    std::vector<QByteArray> keys(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&keys, i] { keys[i] = deriveSyncSubkey(ClipboardHistoryKeyLabels::payload).value(); });
    for (auto& thread : threads) thread.join();
    for (const QByteArray& key : keys) EXPECT_EQ(key, keys[0]);
    EXPECT_EQ(keychain.items().size(), 1);
    EXPECT_EQ(addCount(), 1);  // the lock: one creator, the others read
}

TEST_F(KeysFixture, SealingAndOpening)
{
    const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
    ClipboardHistoryItem item = keysItem();
    const QByteArray a = sealClipboardHistoryItemPayload(item, keys);
    const QByteArray b = sealClipboardHistoryItemPayload(item, keys);
    EXPECT_NE(a, b);
    EXPECT_EQ(openClipboardHistoryItemPayload(a, item.id, keys), item);
    EXPECT_EQ(openClipboardHistoryItemPayload(b, item.id, keys), item);
    EXPECT_THROW(openClipboardHistoryItemPayload(a, QStringLiteral("00000000-0000-0000-0000-000000000000"), keys),
                 QuivyxError);
    const auto otherKeys = ClipboardHistoryKeySet::fromMaterial(QByteArray(32, 'z'));
    EXPECT_THROW(openClipboardHistoryItemPayload(a, item.id, otherKeys), QuivyxError);

    struct Case {
        int size;
        const char* error;
    };
    for (const Case c : {Case{27, "incorrectParameterSize"}, Case{28, "authenticationFailure"}}) {
        try {
            openClipboardHistoryItemPayload(a.left(c.size), item.id, keys);
            ADD_FAILURE() << c.size;
        } catch (const QuivyxError& error) {
            EXPECT_EQ(error.description, QLatin1String(c.error));
        }
    }
    try {
        sealClipboardHistoryItemPayload(item, std::nullopt);
        ADD_FAILURE();
    } catch (const ClipboardHistoryStoreError& error) {
        EXPECT_EQ(error.description, QStringLiteral("Clipboard history encryption key is unavailable."));
    }
    try {
        keyedContentHash(QStringLiteral("raw"), std::nullopt);
        ADD_FAILURE();
    } catch (const ClipboardHistoryStoreError& error) {
        EXPECT_EQ(error.description, QStringLiteral("Clipboard history content hash key is unavailable."));
    }
    item.createdAt += 0.5;
    EXPECT_EQ(openClipboardHistoryItemPayload(sealClipboardHistoryItemPayload(item, keys), item.id, keys).createdAt,
              1700000000.0);
}
