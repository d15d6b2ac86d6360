#include "AITestSupport.h"

#include "platform/x11/SecretServiceKeychain.h"

#include <gtest/gtest.h>

// The credential store against the gnome-keyring of scripts/test-env's session.
namespace {

class AIKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Letters and digits only, so the account is the identifier itself.
        account = QStringLiteral("quivyxtest") + QUuid::createUuid().toString(QUuid::Id128);
    }
    void TearDown() override
    {
        KeychainHelper::shared().deleteAIProviderCredential(account, false);
        KeychainHelper::shared().deleteAIProviderCredential(account, true);
    }
    SecretServiceKeychain keychain{10.0};
    AIStoreFixture f{&keychain};
    QString account;
};

TEST_F(AIKeyring, RecordsRoundTripAndLegacySecretsRead)
{
    auto record = oauthRecord(account, "access", "refresh", QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    record.accountID = QStringLiteral("acct-1");
    ASSERT_TRUE(f.store->saveCredential(record)) << KeychainStatus::message(KeychainHelper::lastStatus()).toStdString();
    EXPECT_EQ(f.store->loadCredential(account), record);

    KeychainHelper::shared().saveAIProviderCredential(QStringLiteral(" bare-key "), account, account, false);
    const auto legacy = f.store->loadCredential(account);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->apiKey, QStringLiteral("bare-key"));
    EXPECT_EQ(legacy->source, QStringLiteral("legacy-raw-secret"));
}

TEST_F(AIKeyring, DamagedRecordStaysAndIsNeverAKey)
{
    Json damaged = oauthRecord(account, "secret-access", "secret-refresh", std::nullopt).toJson();
    damaged["kind"] = "password";
    const QString text = QString::fromStdString(damaged.dump());
    ASSERT_TRUE(KeychainHelper::shared().saveAIProviderCredential(text, account, account, false));
    EXPECT_EQ(f.store->loadCredential(account), std::nullopt);
    EXPECT_EQ(f.store->storedSecret(account), std::nullopt);
    f.setCloudSync(true);
    EXPECT_EQ(f.itemText(account, false), text);
    EXPECT_EQ(f.itemText(account, true), std::nullopt);
}

TEST_F(AIKeyring, CloudSyncMovesApiKeysBetweenItemClasses)
{
    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord(account, "k1")));
    ASSERT_TRUE(f.itemText(account, false));
    f.setCloudSync(true);
    EXPECT_EQ(f.itemText(account, false), std::nullopt);
    ASSERT_TRUE(f.itemText(account, true));
    EXPECT_EQ(f.store->loadCredential(account).value().apiKey, QStringLiteral("k1"));
    f.setCloudSync(false);
    EXPECT_TRUE(f.itemText(account, false));
    EXPECT_TRUE(f.itemText(account, true));
    // OAuth records never sync: saving one removes the synchronizable copy.
    ASSERT_TRUE(f.store->saveCredential(oauthRecord(account, "a", "r", std::nullopt)));
    EXPECT_EQ(f.itemText(account, true), std::nullopt);
}

}  // namespace
