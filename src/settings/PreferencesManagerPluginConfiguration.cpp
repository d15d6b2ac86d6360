// Plug-in configuration values (plain ones in the suite, secure ones in the keychain), their
// schema hashes and invalidations, and the plug-in order file.
#include "settings/PreferencesManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "settings/KeychainHelper.h"
#include "settings/PreferencesManagerPrivate.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;

namespace {

// The string entries of one plug-in's stored values; other values are malformed and skipped.
QMap<QString, QString> stringEntries(const QVariant& inner)
{
    QMap<QString, QString> result;
    if (inner.typeId() != QMetaType::QVariantMap) return result;
    const QVariantMap map = inner.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString) result.insert(it.key(), it.value().toString());
    return result;
}

QVariantMap toVariantMap(const QMap<QString, QString>& map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) result.insert(it.key(), it.value());
    return result;
}

}  // namespace

std::optional<QString> PreferencesManager::pluginConfigurationValue(const QString& key, const QString& pluginIdentifier,
                                                                    bool isSecure) const
{
    if (isSecure)
        return KeychainHelper::shared().readString(KeychainHelper::pluginSecretService,
                                                   KeychainHelper::pluginSecretAccount(pluginIdentifier, key), false);
    const QVariant all = userDefaults.object(K::pluginConfigurations);
    if (all.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const auto values = stringEntries(all.toMap().value(pluginIdentifier));
    if (const auto it = values.constFind(key); it != values.constEnd()) return *it;
    return std::nullopt;
}

bool PreferencesManager::setPluginConfigurationValue(const QString& value, const QString& key,
                                                     const QString& pluginIdentifier, bool isSecure)
{
    if (isSecure) {
        const PluginSecretLabels labels = resolvePluginSecretLabels(key, pluginIdentifier);
        if (!KeychainHelper::shared().savePluginSecret(value, key, pluginIdentifier, labels.pluginName,
                                                       labels.itemLabel)) {
            systemLog(QStringLiteral("SETTINGS plug-in secret not saved plugin=%1 key=%2").arg(pluginIdentifier, key));
            return false;
        }
        removeFromInvalidated(pluginIdentifier);
        post(N::pluginConfigurationStatusDidChange);
        return true;
    }
    // One atomic read-modify-write, so concurrent writers of different plug-ins or keys keep
    // each other's values; other plug-ins' entries are left exactly as stored.
    userDefaults.update(K::pluginConfigurations, [&](const QVariant& current) {
        QVariantMap all = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap();
        QMap<QString, QString> values = stringEntries(all.value(pluginIdentifier));
        values.insert(key, value);
        all.insert(pluginIdentifier, toVariantMap(values));
        return QVariant(all);
    });
    removeFromInvalidated(pluginIdentifier);
    return true;
}

QMap<QString, QString> PreferencesManager::pluginConfigurationValues(const QString& pluginIdentifier) const
{
    const QVariant all = userDefaults.object(K::pluginConfigurations);
    if (all.typeId() != QMetaType::QVariantMap) return {};
    return stringEntries(all.toMap().value(pluginIdentifier));
}

QMap<QString, QString> PreferencesManager::pluginConfigurationSchemaHashes() const
{
    const QVariant stored = userDefaults.object(K::pluginConfigurationSchemaHashes);
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    QMap<QString, QString> result;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

void PreferencesManager::removePluginConfigurationSchemaHash(const QString& pluginIdentifier)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    if (hashes.remove(pluginIdentifier) > 0) userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
}

QSet<QString> PreferencesManager::pluginConfigurationSchemaInvalidatedIdentifiers() const
{
    const QStringList list = userDefaults.stringArrayForKey(K::pluginConfigurationSchemaInvalidatedIdentifiers);
    return QSet<QString>(list.cbegin(), list.cend());
}

void PreferencesManager::savePluginConfigurationSchemaInvalidatedIdentifiers(const QSet<QString>& identifiers)
{
    QStringList sorted(identifiers.cbegin(), identifiers.cend());
    std::sort(sorted.begin(), sorted.end());
    userDefaults.set(K::pluginConfigurationSchemaInvalidatedIdentifiers, sorted);
    post(N::pluginConfigurationStatusDidChange);
}

void PreferencesManager::removeFromInvalidated(const QString& pluginIdentifier)
{
    QSet<QString> invalidated = pluginConfigurationSchemaInvalidatedIdentifiers();
    if (invalidated.remove(pluginIdentifier)) savePluginConfigurationSchemaInvalidatedIdentifiers(invalidated);
}

void PreferencesManager::setPluginConfigurationSchemaHash(const QString& hash, const QString& pluginIdentifier)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    hashes.insert(pluginIdentifier, hash);
    userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
    removeFromInvalidated(pluginIdentifier);
}

void PreferencesManager::removeStoredPluginValues(const QString& pluginIdentifier)
{
    userDefaults.update(K::pluginConfigurations, [&](const QVariant& current) {
        // A value of another shape is left as it is: nothing of this plug-in can be found in it.
        if (current.typeId() != QMetaType::QVariantMap) return current;
        QVariantMap all = current.toMap();
        if (all.remove(pluginIdentifier) == 0) return current;
        return QVariant(all);
    });
    KeychainHelper::shared().deleteAllPluginSecrets(pluginIdentifier);
}

bool PreferencesManager::updatePluginConfigurationSchemaHash(const QString& pluginIdentifier, const QString& hash,
                                                             bool hasItems)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    const auto it = hashes.constFind(pluginIdentifier);
    if (it == hashes.constEnd()) {
        hashes.insert(pluginIdentifier, hash);
        userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
        removeFromInvalidated(pluginIdentifier);
        return false;
    }
    if (*it == hash) return false;
    removeStoredPluginValues(pluginIdentifier);
    hashes.insert(pluginIdentifier, hash);
    userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
    QSet<QString> invalidated = pluginConfigurationSchemaInvalidatedIdentifiers();
    if (hasItems) {
        if (!invalidated.contains(pluginIdentifier)) {
            invalidated.insert(pluginIdentifier);
            savePluginConfigurationSchemaInvalidatedIdentifiers(invalidated);
        }
        return true;
    }
    removeFromInvalidated(pluginIdentifier);
    return false;
}

void PreferencesManager::removePluginConfiguration(const QString& pluginIdentifier)
{
    removePluginConfigurationValues(pluginIdentifier);
    removePluginConfigurationSchemaHash(pluginIdentifier);
    removeFromInvalidated(pluginIdentifier);
    post(N::pluginConfigurationStatusDidChange);
}

void PreferencesManager::removePluginConfigurationValues(const QString& pluginIdentifier)
{
    removeStoredPluginValues(pluginIdentifier);
}

PluginSecretLabels PreferencesManager::resolvePluginSecretLabels(const QString& itemKey,
                                                                 const QString& pluginIdentifier) const
{
    PluginLabelResolver resolver;
    {
        std::lock_guard lock(registries().mutex);
        resolver = registries().pluginLabels;
    }
    if (!resolver) return {};
    return resolver(itemKey, pluginIdentifier).value_or(PluginSecretLabels{});
}

void PreferencesManager::savePluginOrder(const QStringList& identifiers, bool notify)
{
    const QString path = sharedPluginOrderFileURL().toLocalFile();
    const QByteArray data = RecordCoding::encode(Json(identifiers));
    if (QDir().mkpath(QFileInfo(path).absolutePath())) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size()) file.commit();
    }
    if (notify) NotificationCenter::defaultCenter().post(N::pluginSortOrderDidChange);
}
