// The keychain against the gnome-keyring daemon of the test session.
#include "platform/x11/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {
KeychainItem item(const QString& service, const QString& account, bool synchronizable, const QByteArray& data)
{
    KeychainItem value;
    value.service = service;
    value.account = account;
    value.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.secure-configurations");
    value.synchronizable = synchronizable;
    value.label = QStringLiteral("Quivyx - ") + account;
    value.comment = synchronizable ? QStringLiteral("synced") : QStringLiteral("device");
    value.accessible =
        synchronizable ? KeychainAccessibility::whenUnlocked : KeychainAccessibility::whenUnlockedThisDeviceOnly;
    value.data = data;
    return value;
}

KeychainQuery query(const QString& service, std::optional<QString> account, std::optional<bool> synchronizable,
                    bool data = true)
{
    KeychainQuery value;
    value.service = service;
    value.account = account;
    value.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.secure-configurations");
    value.synchronizable = synchronizable;
    value.returnData = data;
    return value;
}
}  // namespace

TEST(KeychainSession, DeviceOnlyAndSynchronizableItemsCoexistAndRoundTrip)
{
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
    ASSERT_EQ(keychain.update(query(service, QStringLiteral("openai"), false, false), changes).status,
              KeychainStatus::success);
    device = keychain.findOne(query(service, QStringLiteral("openai"), false));
    EXPECT_EQ(device.items[0].data, QByteArray("new"));
    EXPECT_EQ(device.items[0].label, QStringLiteral("renamed"));
    EXPECT_EQ(device.items[0].comment, QStringLiteral("changed"));
    EXPECT_EQ(device.items[0].accessible, KeychainAccessibility::whenUnlockedThisDeviceOnly);
    EXPECT_EQ(keychain.findOne(query(service, QStringLiteral("openai"), true)).items[0].data, QByteArray("synced-key"));
    EXPECT_EQ(keychain.update(query(service, QStringLiteral("missing"), false), changes).status,
              KeychainStatus::itemNotFound);

    // Deleting the device-only item leaves the synchronizable one.
    EXPECT_EQ(keychain.remove(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::success);
    EXPECT_EQ(keychain.findOne(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::itemNotFound);
    EXPECT_TRUE(keychain.findOne(query(service, QStringLiteral("openai"), true)).ok());
    EXPECT_EQ(keychain.remove(query(service, QStringLiteral("openai"), false)).status, KeychainStatus::itemNotFound);

    EXPECT_EQ(keychain.remove(query(service, std::nullopt, std::nullopt)).status, KeychainStatus::success);
    EXPECT_EQ(keychain.findAll(query(service, std::nullopt, std::nullopt)).status, KeychainStatus::itemNotFound);
}

TEST(KeychainSession, AccessGroupsAndServicesKeepItemsApart)
{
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

// A locked keyring: reads, writes and deletes report the lock (never "not found") and raise no
// password prompt. The keyring daemon's own interface makes and locks a keyring without one.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QThread>

namespace {
const char* const kSecrets = "org.freedesktop.secrets";
const char* const kServicePath = "/org/freedesktop/secrets";

GVariant* callSecrets(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                      GVariant* arguments, const char* replyType)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kSecrets, path, interface, method, arguments, G_VARIANT_TYPE(replyType),
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return reply;
}

QString setDefaultAlias(GDBusConnection* bus, const QString& path)
{
    GVariant* current = callSecrets(bus, kServicePath, "org.freedesktop.Secret.Service", "ReadAlias",
                                    g_variant_new("(s)", "default"), "(o)");
    const gchar* old = nullptr;
    g_variant_get(current, "(&o)", &old);
    const QString previous = QString::fromUtf8(old);
    g_variant_unref(current);
    g_variant_unref(callSecrets(bus, kServicePath, "org.freedesktop.Secret.Service", "SetAlias",
                                g_variant_new("(so)", "default", path.toUtf8().constData()), "()"));
    return previous;
}
}  // namespace

TEST(KeychainSession, ALockedKeyringReportsTheLockNeverNotFound)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    GVariant* session = callSecrets(bus, kServicePath, "org.freedesktop.Secret.Service", "OpenSession",
                                    g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    ASSERT_TRUE(session);
    const gchar* sessionPath = nullptr;
    g_variant_get(session, "(v&o)", nullptr, &sessionPath);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("quivyx-locked"));
    GVariant* created = callSecrets(
        bus, kServicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "CreateWithMasterPassword",
        g_variant_new("(a{sv}(o@ay@ays))", &properties, sessionPath,
                      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "pw", 2, 1), "text/plain"),
        "(o)");
    ASSERT_TRUE(created);
    const gchar* collection = nullptr;
    g_variant_get(created, "(&o)", &collection);
    const QString lockedPath = QString::fromUtf8(collection);

    SecretServiceKeychain keychain;
    const QString service = QStringLiteral("Quivyx Locked ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString login = setDefaultAlias(bus, lockedPath);
    ASSERT_TRUE(keychain.add(item(service, QStringLiteral("k"), false, QByteArray("v"))).ok());

    const gchar* const toLock[] = {collection, nullptr};
    GVariant* objects = g_variant_new_objv(toLock, 1);
    g_variant_unref(callSecrets(bus, kServicePath, "org.freedesktop.Secret.Service", "Lock",
                                g_variant_new_tuple(&objects, 1), "(aoo)"));
    // Our keychain learns of the lock through the service's signals: give it a moment.
    KeychainResult read;
    for (int i = 0; i < 50; ++i) {
        read = keychain.findOne(query(service, QStringLiteral("k"), false));
        if (read.status != KeychainStatus::success) break;
        QThread::msleep(50);
    }
    EXPECT_EQ(read.status, KeychainStatus::interactionNotAllowed) << read.message.toStdString();
    EXPECT_EQ(keychain.remove(query(service, QStringLiteral("k"), false)).status,
              KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(keychain.add(item(service, QStringLiteral("other"), false, QByteArray("v"))).status,
              KeychainStatus::interactionNotAllowed);

    setDefaultAlias(bus, login);
    EXPECT_TRUE(
        keychain.add(item(service + QStringLiteral(" open"), QStringLiteral("other"), false, QByteArray("v"))).ok());
    EXPECT_TRUE(keychain.remove(query(service + QStringLiteral(" open"), std::nullopt, std::nullopt)).ok());
    g_variant_unref(created);
    g_variant_unref(session);
    g_object_unref(bus);
}
