#include "core/PluginDisclosureAcknowledgementStore.h"

#include "core/PluginNetworkAccessPolicy.h"
#include "core/PluginNetworkAuthorizationStore.h"
#include "core/PluginSecurityDisclosure.h"
#include "foundation/UserDefaults.h"

#include <QStringList>

#include <algorithm>

namespace QuivyxCore {

const QString PluginDisclosureAcknowledgementStore::defaultStorageKey =
    QStringLiteral("quivyx.plugin-disclosure-acknowledgement.v1");

namespace {

// The separators of the fingerprint, escaped inside free text; ordinary texts stay as they are.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '%': out += QLatin1String("%25"); break;
        case '|': out += QLatin1String("%7C"); break;
        case ';': out += QLatin1String("%3B"); break;
        case ':': out += QLatin1String("%3A"); break;
        case ',': out += QLatin1String("%2C"); break;
        default: out += c;
        }
    }
    return out;
}

// Ascending code-point order; canonically equivalent texts compare equal.
void sortTexts(QStringList& texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUtf8() <
               b.normalized(QString::NormalizationForm_C).toUtf8();
    });
}

QString englishOrFirst(const TranslatableString& text)
{
    auto it = text.translations.constFind(QStringLiteral("en"));
    if (it != text.translations.constEnd()) return it.value();
    if (text.translations.isEmpty()) return QString();
    return text.translations.first();
}

}  // namespace

PluginDisclosureAcknowledgementStore::PluginDisclosureAcknowledgementStore(UserDefaults& userDefaults)
    : m_userDefaults(&userDefaults), m_storageKey(defaultStorageKey)
{}

PluginDisclosureAcknowledgementStore::PluginDisclosureAcknowledgementStore(const QString& suiteName)
    : PluginDisclosureAcknowledgementStore(PluginStoreTables::openSuite(suiteName))
{}

QString PluginDisclosureAcknowledgementStore::fingerprint(const PluginManifest& manifest)
{
    QStringList permissions;
    if (manifest.permissions) {
        for (auto permission : *manifest.permissions) permissions.append(toString(permission));
    }
    sortTexts(permissions);

    QStringList domains;
    if (manifest.network && manifest.network->domains) {
        for (const auto& declaration : *manifest.network->domains) {
            const QString host = PluginNetworkAccessPolicy::normalizedHost(declaration.host).value_or(declaration.host);
            QStringList data = declaration.data.value_or(QStringList());
            sortTexts(data);
            for (auto& item : data) item = escaped(item);
            domains.append(escaped(host) + QLatin1Char(':') + data.join(QLatin1Char(',')) + QLatin1Char(':') +
                           escaped(declaration.usesCredential.value_or(QString())));
        }
    }
    sortTexts(domains);

    QStringList actions;
    for (const auto& action : manifest.actions) {
        QStringList kinds;
        for (auto kind : PluginSecurityDisclosure::actionInputKinds(action)) kinds.append(toString(kind));
        sortTexts(kinds);
        actions.append(escaped(englishOrFirst(action.title)) + QLatin1Char(':') + kinds.join(QLatin1Char(',')));
    }

    return escaped(manifest.identifier) + QLatin1Char('|') + escaped(manifest.version) + QLatin1Char('|') +
           permissions.join(QLatin1Char(',')) + QLatin1Char('|') + domains.join(QLatin1Char(';')) + QLatin1Char('|') +
           actions.join(QLatin1Char(';'));
}

bool PluginDisclosureAcknowledgementStore::isAcknowledged(const PluginManifest& manifest) const
{
    const QString current = fingerprint(manifest);
    std::lock_guard lock(m_lock);
    const auto table = PluginStoreTables::read(*m_userDefaults, m_storageKey);
    auto it = table.constFind(manifest.identifier);
    return it != table.constEnd() && it.value() == current;
}

void PluginDisclosureAcknowledgementStore::acknowledge(const PluginManifest& manifest)
{
    const QString current = fingerprint(manifest);
    std::lock_guard lock(m_lock);
    auto table = PluginStoreTables::read(*m_userDefaults, m_storageKey);
    table.insert(manifest.identifier, current);
    PluginStoreTables::write(*m_userDefaults, m_storageKey, table);
}

}  // namespace QuivyxCore
