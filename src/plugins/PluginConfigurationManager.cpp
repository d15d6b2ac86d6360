#include "plugins/PluginConfigurationManager.h"

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "foundation/Text.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

#include <QCryptographicHash>
#include <QProcessEnvironment>

#include <algorithm>

namespace PluginConfigurationSchema {

QString defaultValueText(const PluginConfigurationValue& value)
{
    switch (value.value.index()) {
    case 0: return QStringLiteral("string:") + std::get<QString>(value.value);
    case 1: return std::get<bool>(value.value) ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case 2: return QStringLiteral("int:") + QString::number(std::get<qint64>(value.value));
    default: return QStringLiteral("double:") + Text::swiftDouble(std::get<double>(value.value));
    }
}

}  // namespace PluginConfigurationSchema

PluginConfigurationManager& PluginConfigurationManager::shared()
{
    static PluginConfigurationManager* instance = new PluginConfigurationManager();
    return *instance;
}

bool PluginConfigurationManager::standardOrderLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit()) ++ei;
            while (ej < b.size() && b.at(ej).isDigit()) ++ej;
            // Compare by value: drop leading zeros, then by length, then digit by digit.
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == QLatin1Char('0')) da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0')) db = db.mid(1);
            if (da.size() != db.size()) return da.size() < db.size();
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    return (a.size() - i) < (b.size() - j);
}

QString PluginConfigurationManager::configurationSchemaHash(const std::optional<QList<PluginConfigurationItem>>& items)
{
    QList<PluginConfigurationItem> sorted = items.value_or(QList<PluginConfigurationItem>{});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return standardOrderLess(x.key, y.key); });
    Json list = Json::array();
    for (const PluginConfigurationItem& item : sorted) {
        Json entry = Json::object();
        entry["key"] = item.key.toStdString();
        entry["type"] = QuivyxCore::toString(item.type).toStdString();
        if (item.defaultValue)
            entry["defaultValue"] = PluginConfigurationSchema::defaultValueText(*item.defaultValue).toStdString();
        if (item.options) {
            QStringList values;
            for (const ConfigurationOption& option : *item.options) values << option.value;
            std::stable_sort(values.begin(), values.end(), standardOrderLess);
            Json options = Json::array();
            for (const QString& value : values) options.push_back(Json{{"value", value.toStdString()}});
            entry["options"] = options;
        }
        list.push_back(entry);
    }
    JsonCoding::Format format;
    format.sortedKeys = true;
    const QByteArray encoded = JsonCoding::encode(Json{{"items", list}}, format);
    return QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex());
}

void PluginConfigurationManager::checkConfiguration(const Plugin& plugin)
{
    const PluginManifest& manifest = plugin.manifest;
    const QString identifier = manifest.identifier;
    PreferencesManager& preferences = PreferencesManager::shared();
    const bool hasItems = manifest.configuration && !manifest.configuration->isEmpty();
    const QString hash = configurationSchemaHash(manifest.configuration);
    if (preferences.recordPluginConfigurationSchemaHash(identifier, hash, hasItems))
        preferences.setPluginEnabled(identifier, plugin.actionIdentifiers(), false);

    QList<UnavailabilityReason> reasons;
    if (preferences.pluginConfigurationSchemaInvalidatedIdentifiers().contains(identifier))
        reasons << UnavailabilityReason::configurationSchemaChanged(manifest.name.localizedValue());
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool sandboxed = !environment.isEmpty() && environment.contains(QStringLiteral("APP_SANDBOX_CONTAINER_ID"));
    switch (plugin.pluginType()) {
    case PluginType::pureAppleScript:
    case PluginType::shellScript:
        if (sandboxed) reasons << UnavailabilityReason::unsupportedInSandbox(QuivyxCore::toString(plugin.pluginType()));
        break;
    case PluginType::appleScriptShortcut:
        // There is no AppleScript here: every script the plug-in needs is missing.
        for (const PluginAction& action : manifest.actions)
            if (action.appleScriptFile) reasons << UnavailabilityReason::missingAppleScript(*action.appleScriptFile);
        for (const RequiredShortcut& shortcut : manifest.requiredShortcuts.value_or(QList<RequiredShortcut>{}))
            reasons << UnavailabilityReason::missingShortcut(shortcut.name, shortcut.icloudLink, shortcut.description);
        break;
    case PluginType::js: break;
    }
    const bool blocked = std::any_of(reasons.begin(), reasons.end(), [](const auto& r) { return r.isBlocking; });
    const ConfigurationStatus status =
        blocked ? ConfigurationStatus::notConfigured(reasons) : ConfigurationStatus::isConfigured();
    {
        std::lock_guard guard(m_cacheLock);
        m_statusCache.insert(identifier, status);
        m_reasonCache.insert(identifier, reasons);
    }
    MainQueue::async([this, identifier, configured = status.configured] {
        NotificationCenter::defaultCenter().post(
            SettingsNotification::pluginConfigurationStatusDidChange, this,
            {{QStringLiteral("pluginIdentifier"), identifier}, {QStringLiteral("isConfigured"), configured}});
    });
}

ConfigurationStatus PluginConfigurationManager::status(const QString& pluginIdentifier) const
{
    std::lock_guard guard(m_cacheLock);
    return m_statusCache.value(pluginIdentifier, ConfigurationStatus::notConfigured({}));
}

QList<UnavailabilityReason> PluginConfigurationManager::reasons(const QString& pluginIdentifier) const
{
    std::lock_guard guard(m_cacheLock);
    return m_reasonCache.value(pluginIdentifier);
}
