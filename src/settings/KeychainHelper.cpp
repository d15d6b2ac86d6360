#include "settings/KeychainHelper.h"

#include <QStringDecoder>

#include <algorithm>

#include "foundation/Localization.h"
#include "foundation/SystemLog.h"
#include "foundation/Text.h"
#include "platform/Platform.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using SettingsNormalizers::trimmed;

namespace {

thread_local qint32 lastKeychainStatus = KeychainStatus::success;

// The installed keychain; none (an unavailable Secret Service) answers notAvailable.
KeychainResult call(const std::function<KeychainResult(Keychain&)>& work, const char* what)
{
    KeychainResult result;
    if (Keychain* keychain = Platform::current().keychain) {
        result = work(*keychain);
    } else {
        result.status = KeychainStatus::notAvailable;
        result.message = QStringLiteral("No keychain service");
    }
    lastKeychainStatus = result.status;
    if (!result.ok() && result.status != KeychainStatus::itemNotFound && result.status != KeychainStatus::duplicateItem)
        systemLog(QStringLiteral("KEYCHAIN %1 failed status=%2 %3")
                      .arg(QString::fromLatin1(what), QString::number(result.status),
                           result.message.isEmpty() ? KeychainStatus::message(result.status) : result.message));
    return result;
}

std::optional<QString> utf8(const std::optional<QByteArray>& data)
{
    if (!data) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*data);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

// MARK: Snapshot

Json KeychainPluginSecretSnapshot::toJson() const
{
    return Json{{"pluginIdentifier", pluginIdentifier}, {"key", key}, {"value", value}};
}

std::optional<KeychainPluginSecretSnapshot> KeychainPluginSecretSnapshot::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        return KeychainPluginSecretSnapshot{JsonCoding::require<QString>(json, "pluginIdentifier"),
                                            JsonCoding::require<QString>(json, "key"),
                                            JsonCoding::require<QString>(json, "value")};
    });
}

// MARK: Free functions

std::pair<QString, QString> pluginSecretItemLabels(const QString& pluginIdentifier,
                                                   const std::optional<QString>& pluginDisplayName,
                                                   const std::optional<QString>& itemLabel)
{
    const QString name = SettingsNormalizers::trimmedNonEmpty(pluginDisplayName).value_or(pluginIdentifier);
    const QString label = SettingsNormalizers::trimmedNonEmpty(itemLabel).value_or(QStringLiteral("Secret"));
    return {QStringLiteral("Quivyx - ") + name + QStringLiteral(" - ") + label,
            QStringLiteral("Stored securely for Quivyx plugin ") + name};
}

std::optional<std::pair<QString, QString>> parsePluginSecretAccount(const QString& account)
{
    static const QString prefix = QStringLiteral("plugin:");
    if (!account.startsWith(prefix)) return std::nullopt;
    const QString rest = account.mid(prefix.size());
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0) return std::nullopt;
    const QString plugin = rest.left(colon);
    const QString key = rest.mid(colon + 1);
    if (plugin.isEmpty() || key.isEmpty()) return std::nullopt;
    return std::make_pair(plugin, key);
}

QString normalizeAIProviderIdentifier(const QString& providerIdentifier)
{
    // Spellings of one provider ("OpenAI", "open-ai") share one account on purpose. The result is
    // its own normal form, so a listed account reads and deletes as itself.
    QString result;
    for (const QString& character : Text::graphemes(trimmed(providerIdentifier).toLower())) {
        const char32_t first = character.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first)) result += character;
    }
    return result.isEmpty() ? QStringLiteral("unknown") : result;
}

std::pair<QString, QString> aiProviderItemLabels(const QString& normalizedIdentifier, const QString& displayName,
                                                 bool synchronizable)
{
    const QString name = SettingsNormalizers::trimmedNonEmpty(displayName).value_or(normalizedIdentifier);
    return {QStringLiteral("Quivyx - AI Provider - ") + name,
            Localization::linuxWording(synchronizable ? QStringLiteral("Synced securely through iCloud Keychain")
                                                      : QStringLiteral("Stored securely on this Mac")) +
                QStringLiteral(" for Quivyx provider account ") + name};
}

// MARK: KeychainHelper

const KeychainHelper& KeychainHelper::shared()
{
    static const KeychainHelper helper;
    return helper;
}

QString KeychainHelper::pluginSecretAccount(const QString& pluginIdentifier, const QString& key)
{
    return QStringLiteral("plugin:") + pluginIdentifier + u':' + key;
}

qint32 KeychainHelper::lastStatus()
{
    return lastKeychainStatus;
}

KeychainQuery KeychainHelper::baseQuery(const QString& service, const std::optional<QString>& account,
                                        bool synchronizable) const
{
    KeychainQuery query;
    query.service = service;
    query.account = account;
    query.accessGroup = accessGroup;
    query.synchronizable = synchronizable;
    return query;
}

std::optional<QString> KeychainHelper::readString(const QString& service, const QString& account,
                                                  bool synchronizable) const
{
    KeychainQuery query = baseQuery(service, account, synchronizable);
    query.returnData = true;
    const KeychainResult result = call([&](Keychain& k) { return k.findOne(query); }, "read");
    if (!result.ok() || result.items.isEmpty()) return std::nullopt;
    return utf8(result.items.first().data);
}

QList<KeychainItem> KeychainHelper::copyMatchingItems(const KeychainQuery& query) const
{
    const KeychainResult result = call([&](Keychain& k) { return k.findAll(query); }, "list");
    return result.ok() ? result.items : QList<KeychainItem>{};
}

bool KeychainHelper::addOrUpdate(const KeychainItem& item) const
{
    const KeychainResult added = call([&](Keychain& k) { return k.add(item); }, "add");
    if (added.ok()) return true;
    if (added.status != KeychainStatus::duplicateItem) return false;
    KeychainChanges changes;
    changes.data = item.data;
    changes.label = item.label;
    changes.comment = item.comment;
    const KeychainQuery query = baseQuery(item.service, item.account, item.synchronizable);
    return call([&](Keychain& k) { return k.update(query, changes); }, "update").ok();
}

bool KeychainHelper::storePluginSecret(const QString& value, const QString& key, const QString& pluginIdentifier,
                                       const std::optional<QString>& displayName, const QString& itemLabel) const
{
    const auto [label, comment] = pluginSecretItemLabels(pluginIdentifier, displayName, itemLabel);
    KeychainItem item;
    item.service = pluginSecretService;
    item.account = pluginSecretAccount(pluginIdentifier, key);
    item.accessGroup = accessGroup;
    item.synchronizable = false;
    item.accessible = KeychainAccessibility::whenUnlockedThisDeviceOnly;
    item.label = label;
    item.comment = comment;
    item.data = value.toUtf8();
    return addOrUpdate(item);
}

bool KeychainHelper::savePluginSecret(const QString& value, const QString& key, const QString& pluginIdentifier,
                                      const std::optional<QString>& pluginDisplayName,
                                      const std::optional<QString>& itemLabel) const
{
    if (pluginIdentifier.isEmpty() || pluginIdentifier.contains(u':')) {
        lastKeychainStatus = KeychainStatus::param;
        systemLog(QStringLiteral("KEYCHAIN refused a plug-in secret: the plug-in identifier is empty or holds \":\""));
        return false;
    }
    if (value.isEmpty()) return deletePluginSecret(key, pluginIdentifier);
    return storePluginSecret(value, key, pluginIdentifier, pluginDisplayName, itemLabel.value_or(key));
}

bool KeychainHelper::deletePluginSecret(const QString& key, const QString& pluginIdentifier) const
{
    if (pluginIdentifier.isEmpty() || pluginIdentifier.contains(u':')) {
        lastKeychainStatus = KeychainStatus::param;
        return false;
    }
    const KeychainQuery query = baseQuery(pluginSecretService, pluginSecretAccount(pluginIdentifier, key), false);
    const KeychainResult result = call([&](Keychain& k) { return k.remove(query); }, "delete");
    return result.ok() || result.status == KeychainStatus::itemNotFound;
}

void KeychainHelper::deleteAllPluginSecrets(const QString& pluginIdentifier) const
{
    // An identifier with ":" would reach into another plug-in's accounts ("a" + ":b:…").
    if (pluginIdentifier.isEmpty() || pluginIdentifier.contains(u':')) return;
    const QString prefix = pluginSecretAccount(pluginIdentifier, QString());
    QStringList accounts;
    for (const KeychainItem& item : copyMatchingItems(baseQuery(pluginSecretService, std::nullopt, false)))
        if (item.account.startsWith(prefix)) accounts.append(item.account);
    for (const QString& account : accounts) {
        const KeychainQuery query = baseQuery(pluginSecretService, account, false);
        call([&](Keychain& k) { return k.remove(query); }, "delete");
    }
}

QList<KeychainPluginSecretSnapshot> KeychainHelper::allPluginSecrets() const
{
    KeychainQuery query = baseQuery(pluginSecretService, std::nullopt, false);
    query.returnData = true;
    QList<KeychainPluginSecretSnapshot> result;
    for (const KeychainItem& item : copyMatchingItems(query)) {
        const auto parsed = parsePluginSecretAccount(item.account);
        const auto text = utf8(item.data);
        if (!parsed || !text || text->isEmpty()) continue;
        result.append({parsed->first, parsed->second, *text});
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.pluginIdentifier != b.pluginIdentifier)
            return SettingsNormalizers::localizedCaseInsensitiveCompare(a.pluginIdentifier, b.pluginIdentifier) < 0;
        return SettingsNormalizers::localizedCaseInsensitiveCompare(a.key, b.key) < 0;
    });
    return result;
}

bool KeychainHelper::hasPluginSecrets() const
{
    for (const KeychainItem& item : copyMatchingItems(baseQuery(pluginSecretService, std::nullopt, false)))
        if (parsePluginSecretAccount(item.account)) return true;
    return false;
}

void KeychainHelper::restorePluginSecrets(const QList<KeychainPluginSecretSnapshot>& snapshots) const
{
    for (const auto& s : snapshots) {
        if (s.pluginIdentifier.isEmpty() || s.key.isEmpty() || s.value.isEmpty() || s.pluginIdentifier.contains(u':'))
            continue;
        storePluginSecret(s.value, s.key, s.pluginIdentifier, std::nullopt, s.key);
    }
}

bool KeychainHelper::saveAIProviderCredential(const QString& credential, const QString& providerIdentifier,
                                              const QString& displayName, bool synchronizable) const
{
    const QString account = normalizeAIProviderIdentifier(providerIdentifier);
    if (trimmed(credential).isEmpty()) return deleteAIProviderCredential(providerIdentifier, synchronizable);
    const auto [label, comment] = aiProviderItemLabels(account, displayName, synchronizable);
    KeychainItem item;
    item.service = aiProviderService;
    item.account = account;
    item.accessGroup = accessGroup;
    item.synchronizable = synchronizable;
    item.accessible =
        synchronizable ? KeychainAccessibility::whenUnlocked : KeychainAccessibility::whenUnlockedThisDeviceOnly;
    item.label = label;
    item.comment = comment;
    item.data = credential.toUtf8();
    return addOrUpdate(item);
}

bool KeychainHelper::deleteAIProviderCredential(const QString& providerIdentifier, bool synchronizable) const
{
    const KeychainQuery query =
        baseQuery(aiProviderService, normalizeAIProviderIdentifier(providerIdentifier), synchronizable);
    const KeychainResult result = call([&](Keychain& k) { return k.remove(query); }, "delete");
    return result.ok() || result.status == KeychainStatus::itemNotFound;
}

QList<KeychainAIProviderCredentialItem> KeychainHelper::allAIProviderCredentials(bool synchronizable) const
{
    KeychainQuery query = baseQuery(aiProviderService, std::nullopt, synchronizable);
    query.returnData = true;
    QList<KeychainAIProviderCredentialItem> result;
    for (const KeychainItem& item : copyMatchingItems(query)) {
        const auto text = utf8(item.data);
        if (item.account.isEmpty() || !text || text->isEmpty()) continue;
        result.append({item.account, *text});
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return SettingsNormalizers::localizedCaseInsensitiveCompare(a.providerIdentifier, b.providerIdentifier) < 0;
    });
    return result;
}

std::optional<QString> KeychainHelper::readAIProviderCredential(const QString& providerIdentifier,
                                                                bool synchronizable) const
{
    return readString(aiProviderService, normalizeAIProviderIdentifier(providerIdentifier), synchronizable);
}
