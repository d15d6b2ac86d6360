// The keychain against the gnome-keyring daemon of the test session.
#include "platform/x11/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {
KeychainItem item(const QString& service, const QString& account, bool synchronizable, const QByteArray& data) {
    KeychainItem value;
    value.service = service;
    value.account = account;
    value.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.secure-configurations");
    value.synchronizable = synchronizable;
    value.label = QStringLiteral("Quivyx - ") + account;
    value.comment = synchronizable ? QStringLiteral("synced") : QStringLiteral("device");
    value.accessible = synchronizable ? KeychainAccessibility::whenUnlocked : KeychainAccessibility::whenUnlockedThisDeviceOnly;
    value.data = data;
    return value;
}

KeychainQuery query(const QString& service, std::optional<QString> account, std::optional<bool> synchronizable,
                    bool data = true) {
    KeychainQuery value;
    value.service = service;
    value.account = account;
    value.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.secure-configurations");
    value.synchronizable = synchronizable;
    value.returnData = data;
    return value;
}
}  // namespace

TEST(KeychainSession, DeviceOnlyAndSynchronizableItemsCoexistAndRoundTrip) {
    SecretServiceKeychain keychain;
    const QString service = QStringLiteral("Quivyx Test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary.append(char(i));

    ASSERT_EQ(keychain.add(item(service, QStringLiteral("openai"), false, binary)).status, KeychainStatus::success);
    ASSERT_EQ(keychain.add(item(service, QStringLiteral("openai"), true, QByteArray("synced-key"))).status,
              KeychainStatus::success);
    ASSERT_EQ(keychain.add(item(service, QStringLiteral("b:c"), false, QByteArray())).status, KeychainStatus::success);
    // Same identity again: duplicate, whatever the data.
    EXPECT_EQ(keychain.add(item(service, QStringLiteral("openai"), false, QByteArray("other"))).status,
              KeychainStatus::duplicateItem);

    auto device = keychain.findOne(query(service, QStringLiteral("openai"), false));
    ASSERT_TRUE(device.ok()) << device.message.toStdString();
    ASSERT_EQ(device.items.size(), 1);
    EXPECT_EQ(device.items[0].data, binary);
    EXPECT_FALSE(device.items[0].synchronizable);
    EXPECT_EQ(device.items[0].label, QStringLiteral("Quivyx - openai"));
    EXPECT_EQ(device.items[0].comment, QStringLiteral("device"));
    EXPECT_EQ(device.items[0].accessible, KeychainAccessibility::whenUnlockedThisDeviceOnly);

    auto synced = keychain.findOne(query(service, QStringLiteral("openai"), true));
    ASSERT_TRUE(synced.ok());
    EXPECT_EQ(synced.items[0].data, QByteArray("synced-key"));
    EXPECT_TRUE(synced.items[0].synchronizable);

    // Listing one class never shows the other; an empty secret is an empty secret.
    auto deviceList = keychain.findAll(query(service, std::nullopt, false));
    ASSERT_TRUE(deviceList.ok());
    QStringList accounts;
    for (const auto& found : deviceList.items) accounts << found.account;
    accounts.sort();
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("b:c"), QStringLiteral("openai")}));
    auto syncList = keychain.findAll(query(service, std::nullopt, true, false));
    ASSERT_EQ(syncList.items.size(), 1);
    EXPECT_FALSE(syncList.items[0].data.has_value());
    auto both = keychain.findAll(query(service, std::nullopt, std::nullopt));
    EXPECT_EQ(both.items.size(), 3);
    auto empty = keychain.findOne(query(service, QStringLiteral("b:c"), false));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.items[0].data, QByteArray(""));

    // Update changes data, label and comment of the one item, and keeps its accessibility.
    KeychainChanges changes;
    changes.data = QByteArray("new");
    changes.label = QStringLiteral("renamed");
    changes.comment = QStringLiteral("changed");
    ASSERT_EQ(keychain.update(query(service, QStringLiteral("openai"), false, false), changes).status, KeychainStatus::success);
    device = keychain.findOne(query(service, QStringLiteral("openai"), false));
    EXPECT_EQ(device.items[0].data, QByteArray("new"));
    EXPECT_EQ(device.items[0].label, QStringLiteral("renamed"));
    EXPECT_EQ(device.items[0].comment, QStringLiteral("changed"));
    EXPECT_EQ(device.items[0].accessible, KeychainAccessibility::whenUnlockedThisDeviceOnly);
    EXPECT_EQ(keychain.findOne(query(service, QStringLiteral("openai"), true)).items[0].data, QByteArray("synced-key"));
    EXPECT_EQ(keychain.update(query(service, QStringLiteral("missing"), false), changes).status, KeychainStatus::itemNotFound);

    // Deleting the device-only item leaves the synchronizable one.
    EXPECT_EQ(keychain.remove(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::success);
    EXPECT_EQ(keychain.findOne(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::itemNotFound);
    EXPECT_TRUE(keychain.findOne(query(service, QStringLiteral("openai"), true)).ok());
    EXPECT_EQ(keychain.remove(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::itemNotFound);

    EXPECT_EQ(keychain.remove(query(service, std::nullopt, std::nullopt)).status, KeychainStatus::success);
    EXPECT_EQ(keychain.findAll(query(service, std::nullopt, std::nullopt)).status, KeychainStatus::itemNotFound);
}

TEST(KeychainSession, AccessGroupsAndServicesKeepItemsApart) {
    SecretServiceKeychain keychain;
    const QString service = QStringLiteral("Quivyx Test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainItem grouped = item(service, QStringLiteral("k"), false, QByteArray("grouped"));
    KeychainItem plain = grouped;
    plain.accessGroup.reset();
    plain.data = QByteArray("plain");
    ASSERT_TRUE(keychain.add(grouped).ok());
    ASSERT_TRUE(keychain.add(plain).ok());
    KeychainQuery inGroup = query(service, QStringLiteral("k"), false);
    EXPECT_EQ(keychain.findAll(inGroup).items.size(), 1);
    KeychainQuery anyGroup = inGroup;
    anyGroup.accessGroup.reset();
    EXPECT_EQ(keychain.findAll(anyGroup).items.size(), 2);
    KeychainQuery otherService = inGroup;
    otherService.service += QStringLiteral("x");
    EXPECT_EQ(keychain.findOne(otherService).status, KeychainStatus::itemNotFound);
    EXPECT_TRUE(keychain.remove(anyGroup).ok());
}
