#include "settings/KeychainConfigurationValueStore.h"

#include <QStringDecoder>

#include "platform/Platform.h"

namespace QuivyxCore {

namespace {
KeychainResult run(const std::function<KeychainResult(Keychain&)>& work)
{
    if (Keychain* keychain = Platform::current().keychain) return work(*keychain);
    KeychainResult result;
    result.status = KeychainStatus::notAvailable;
    return result;
}
}  // namespace

KeychainQuery KeychainConfigurationValueStore::query(const QString& key) const
{
    KeychainQuery q;
    q.service = service;
    q.account = key;
    q.accessGroup = accessGroup;
    q.synchronizable = false;
    return q;
}

std::optional<QString> KeychainConfigurationValueStore::value(const QString& key)
{
    KeychainQuery q = query(key);
    q.returnData = true;
    const KeychainResult result = run([&](Keychain& k) { return k.findOne(q); });
    if (result.status == KeychainStatus::itemNotFound) return std::nullopt;
    if (!result.ok()) throw ConfigurationValueStoreError::keychain(QStringLiteral("read"), result.status);
    if (result.items.isEmpty() || !result.items.first().data) throw ConfigurationValueStoreError::invalidUTF8();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*result.items.first().data);
    if (decoder.hasError()) throw ConfigurationValueStoreError::invalidUTF8();
    return text;
}

void KeychainConfigurationValueStore::setValue(const QString& value, const QString& key)
{
    const QByteArray data = value.toUtf8();
    KeychainChanges changes;
    changes.data = data;
    const KeychainQuery q = query(key);
    const KeychainResult updated = run([&](Keychain& k) { return k.update(q, changes); });
    if (updated.ok()) return;
    if (updated.status != KeychainStatus::itemNotFound)
        throw ConfigurationValueStoreError::keychain(QStringLiteral("update"), updated.status);
    KeychainItem item;
    item.service = service;
    item.account = key;
    item.accessGroup = accessGroup;
    item.synchronizable = false;
    item.accessible = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    item.data = data;
    const KeychainResult added = run([&](Keychain& k) { return k.add(item); });
    if (!added.ok()) throw ConfigurationValueStoreError::keychain(QStringLiteral("add"), added.status);
}

void KeychainConfigurationValueStore::removeValue(const QString& key)
{
    const KeychainQuery q = query(key);
    const KeychainResult result = run([&](Keychain& k) { return k.remove(q); });
    if (!result.ok() && result.status != KeychainStatus::itemNotFound)
        throw ConfigurationValueStoreError::keychain(QStringLiteral("delete"), result.status);
}

}  // namespace QuivyxCore
