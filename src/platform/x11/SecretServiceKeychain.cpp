#include "platform/x11/SecretServiceKeychain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>

// Qt's `signals` keyword collides with a GLib struct field.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>

// The keychain thread's steps (QT_LOGGING_RULES="quivyx.platform.keychain.debug=true"). Services
// and statuses only: never an account's secret.
Q_LOGGING_CATEGORY(lcKeychain, "quivyx.platform.keychain", QtInfoMsg)

namespace {

const char* const kServiceAttribute = "service";
const char* const kAccount = "account";
const char* const kAccessGroup = "access-group";
const char* const kSynchronizable = "synchronizable";
const char* const kComment = "comment";
const char* const kAccessible = "accessible";

const SecretSchema* schema()
{
    static const SecretSchema value = {
        "cn.corvane.quivyx.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {kAccount, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {kAccessGroup, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {kSynchronizable, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {kComment, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {kAccessible, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

struct Attributes {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    void set(const char* key, const QString& value)
    {
        g_hash_table_replace(table, g_strdup(key), g_strdup(value.toUtf8().constData()));
    }
};

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// The identity of an item: what must be unique.
void setIdentity(Attributes& attributes, const KeychainItem& item)
{
    attributes.set(kServiceAttribute, item.service);
    attributes.set(kAccount, item.account);
    attributes.set(kAccessGroup, item.accessGroup.value_or(QString()));
    attributes.set(kSynchronizable, QString::fromLatin1(boolText(item.synchronizable)));
}

void setQuery(Attributes& attributes, const KeychainQuery& query)
{
    attributes.set(kServiceAttribute, query.service);
    if (query.account) attributes.set(kAccount, *query.account);
    if (query.accessGroup) attributes.set(kAccessGroup, *query.accessGroup);
    if (query.synchronizable) attributes.set(kSynchronizable, QString::fromLatin1(boolText(*query.synchronizable)));
}

KeychainResult failure(qint32 status, const QString& message)
{
    KeychainResult result;
    result.status = status;
    result.message = message.isEmpty() ? KeychainStatus::message(status) : message;
    return result;
}

// Maps a libsecret or D-Bus error to a status. Not finding an item is never an error here:
// a failed lookup must not read as "not found".
KeychainResult fromError(GError* error, bool connecting)
{
    QString message = QString::fromUtf8(error ? error->message : "unknown error");
    qint32 status = KeychainStatus::ioError;
    if (error) {
        if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
            status = KeychainStatus::interactionNotAllowed;
        } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT) {
            status = KeychainStatus::notAvailable;  // no login collection: the keyring was never set up
        } else if (error->domain == G_DBUS_ERROR) {
            switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_UNKNOWN_OBJECT:
            case G_DBUS_ERROR_DISCONNECTED: status = KeychainStatus::notAvailable; break;
            default:
                if (message.contains(QLatin1String("IsLocked")) || message.contains(QLatin1String("locked"))) {
                    status = KeychainStatus::interactionNotAllowed;
                }
                break;
            }
        } else if (connecting) {
            status = KeychainStatus::notAvailable;
        }
        g_error_free(error);
    }
    if (status == KeychainStatus::notAvailable) {
        message = QStringLiteral("No secret service is available on this session (%1).").arg(message);
    }
    return failure(status, message);
}

QString attribute(GHashTable* attributes, const char* key)
{
    auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
    return value ? QString::fromUtf8(value) : QString();
}

KeychainItem toItem(SecretItem* secretItem, bool withData)
{
    KeychainItem item;
    GHashTable* attributes = secret_item_get_attributes(secretItem);
    item.service = attribute(attributes, kServiceAttribute);
    item.account = attribute(attributes, kAccount);
    QString group = attribute(attributes, kAccessGroup);
    if (!group.isEmpty()) item.accessGroup = group;
    item.synchronizable = attribute(attributes, kSynchronizable) == QLatin1String("true");
    item.comment = attribute(attributes, kComment);
    item.accessible = keychainAccessibilityFromString(attribute(attributes, kAccessible))
                          .value_or(KeychainAccessibility::whenUnlocked);
    g_hash_table_unref(attributes);
    gchar* label = secret_item_get_label(secretItem);
    item.label = QString::fromUtf8(label ? label : "");
    g_free(label);
    if (withData) {
        if (SecretValue* value = secret_item_get_secret(secretItem)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            item.data = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
        } else {
            item.data = QByteArray();
        }
    }
    return item;
}

SecretValue* toValue(const QByteArray& data)
{
    return secret_value_new(data.constData(), data.size(), "application/octet-stream");
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain(double timeoutSeconds)
    : m_timeoutSeconds(timeoutSeconds), m_worker(QStringLiteral("quivyx-secrets"))
{}

SecretServiceKeychain::~SecretServiceKeychain()
{
    m_worker.call<bool>(
        [this] {
            if (m_service) g_object_unref(m_service);
            m_service = nullptr;
            return true;
        },
        m_timeoutSeconds);
}

KeychainResult SecretServiceKeychain::run(const QString& what, std::function<KeychainResult()> work)
{
    auto result = m_worker.call<KeychainResult>(
        [what, work = std::move(work)] {
            QElapsedTimer timer;
            timer.start();
            KeychainResult answer = work();
            qCDebug(lcKeychain).noquote()
                << what << "answered status" << answer.status << "in" << timer.elapsed() << "ms";
            return answer;
        },
        m_timeoutSeconds);
    if (!result) {
        qCDebug(lcKeychain).noquote() << what << "gave up: no answer within" << m_timeoutSeconds << "s";
        return failure(KeychainStatus::ioError,
                       QStringLiteral("The secret service did not answer within %1 s.").arg(m_timeoutSeconds));
    }
    return *result;
}

SecretService* SecretServiceKeychain::service(KeychainResult& result)
{
    if (m_service) return m_service;
    GError* error = nullptr;
    m_service = secret_service_get_sync(
        SecretServiceFlags(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr, &error);
    if (!m_service) {
        result = fromError(error, true);
        qCDebug(lcKeychain).noquote() << "no Secret Service:" << result.message;
    } else {
        qCDebug(lcKeychain) << "connected to the Secret Service";
    }
    return m_service;
}

KeychainResult SecretServiceKeychain::add(const KeychainItem& item)
{
    return run(QStringLiteral("add to service %1").arg(item.service), [this, item] { return addOnWorker(item); });
}

KeychainResult SecretServiceKeychain::update(const KeychainQuery& query, const KeychainChanges& changes)
{
    return run(QStringLiteral("update in service %1").arg(query.service),
               [this, query, changes] { return updateOnWorker(query, changes); });
}

KeychainResult SecretServiceKeychain::findOne(const KeychainQuery& query)
{
    return run(QStringLiteral("find one in service %1").arg(query.service),
               [this, query] { return findOnWorker(query, false); });
}

KeychainResult SecretServiceKeychain::findAll(const KeychainQuery& query)
{
    return run(QStringLiteral("find all in service %1").arg(query.service),
               [this, query] { return findOnWorker(query, true); });
}

KeychainResult SecretServiceKeychain::remove(const KeychainQuery& query)
{
    return run(QStringLiteral("remove from service %1").arg(query.service),
               [this, query] { return removeOnWorker(query); });
}

namespace {
struct Search {
    GList* items = nullptr;
    ~Search() { g_list_free_full(items, g_object_unref); }
};

// Items of our schema that match, oldest first.
KeychainResult search(SecretService* service, Attributes& attributes, bool loadSecrets, Search& out)
{
    GError* error = nullptr;
    int flags = SECRET_SEARCH_ALL;
    if (loadSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    out.items =
        secret_service_search_sync(service, schema(), attributes.table, SecretSearchFlags(flags), nullptr, &error);
    if (error) return fromError(error, false);
    out.items = g_list_sort(out.items, [](gconstpointer a, gconstpointer b) -> gint {
        auto createdA = secret_item_get_created(SECRET_ITEM(const_cast<gpointer>(a)));
        auto createdB = secret_item_get_created(SECRET_ITEM(const_cast<gpointer>(b)));
        return createdA < createdB ? -1 : createdA > createdB ? 1 : 0;
    });
    for (GList* node = out.items; node; node = node->next) {
        if (secret_item_get_locked(SECRET_ITEM(node->data))) {
            return failure(KeychainStatus::interactionNotAllowed, {});
        }
    }
    return {};
}
}  // namespace

KeychainResult SecretServiceKeychain::findOnWorker(const KeychainQuery& query, bool all)
{
    KeychainResult result;
    SecretService* secrets = service(result);
    if (!secrets) return result;
    Attributes attributes;
    setQuery(attributes, query);
    Search found;
    result = search(secrets, attributes, query.returnData, found);
    if (!result.ok()) return result;
    for (GList* node = found.items; node; node = node->next) {
        auto* secretItem = SECRET_ITEM(node->data);
        if (query.returnData) {
            SecretValue* loaded = secret_item_get_secret(secretItem);
            if (loaded) {
                secret_value_unref(loaded);
            } else {
                // The search should have loaded it; load it now, or fail rather than answer empty data.
                GError* error = nullptr;
                if (!secret_item_load_secret_sync(secretItem, nullptr, &error)) return fromError(error, false);
            }
        }
        result.items.append(toItem(secretItem, query.returnData));
        if (!all) break;
    }
    if (result.items.isEmpty()) return failure(KeychainStatus::itemNotFound, {});
    return result;
}

KeychainResult SecretServiceKeychain::addOnWorker(const KeychainItem& item)
{
    KeychainResult result;
    if (item.service.isEmpty()) return failure(KeychainStatus::param, QStringLiteral("An item needs a service."));
    SecretService* secrets = service(result);
    if (!secrets) return result;

    Attributes identity;
    setIdentity(identity, item);
    Search existing;
    result = search(secrets, identity, false, existing);
    if (!result.ok()) return result;
    if (existing.items) return failure(KeychainStatus::duplicateItem, {});

    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (!collection) {
        if (error) return fromError(error, false);
        return failure(KeychainStatus::notAvailable, QStringLiteral("The secret service has no default keyring."));
    }
    if (secret_collection_get_locked(collection)) {
        g_object_unref(collection);
        return failure(KeychainStatus::interactionNotAllowed, {});
    }
    Attributes attributes;
    setIdentity(attributes, item);
    attributes.set(kComment, item.comment);
    attributes.set(kAccessible, toString(item.accessible));
    SecretValue* value = toValue(item.data.value_or(QByteArray()));
    SecretItem* created =
        secret_item_create_sync(collection, schema(), attributes.table, item.label.toUtf8().constData(), value,
                                SECRET_ITEM_CREATE_NONE, nullptr, &error);
    secret_value_unref(value);
    g_object_unref(collection);
    if (!created) return fromError(error, false);
    g_object_unref(created);
    return {};
}

KeychainResult SecretServiceKeychain::updateOnWorker(const KeychainQuery& query, const KeychainChanges& changes)
{
    KeychainResult result;
    SecretService* secrets = service(result);
    if (!secrets) return result;
    Attributes attributes;
    setQuery(attributes, query);
    Search found;
    result = search(secrets, attributes, false, found);
    if (!result.ok()) return result;
    if (!found.items) return failure(KeychainStatus::itemNotFound, {});
    for (GList* node = found.items; node; node = node->next) {
        auto* item = SECRET_ITEM(node->data);
        GError* error = nullptr;
        if (changes.data) {
            SecretValue* value = toValue(*changes.data);
            bool ok = secret_item_set_secret_sync(item, value, nullptr, &error);
            secret_value_unref(value);
            if (!ok) return fromError(error, false);
        }
        if (changes.label && !secret_item_set_label_sync(item, changes.label->toUtf8().constData(), nullptr, &error)) {
            return fromError(error, false);
        }
        if (changes.comment || changes.accessible) {
            GHashTable* current = secret_item_get_attributes(item);
            Attributes updated;
            GHashTableIter iter;
            gpointer key, value;
            g_hash_table_iter_init(&iter, current);
            while (g_hash_table_iter_next(&iter, &key, &value)) {
                if (g_str_has_prefix(static_cast<const char*>(key), "xdg:")) continue;
                g_hash_table_replace(updated.table, g_strdup(static_cast<const char*>(key)),
                                     g_strdup(static_cast<const char*>(value)));
            }
            g_hash_table_unref(current);
            if (changes.comment) updated.set(kComment, *changes.comment);
            if (changes.accessible) updated.set(kAccessible, toString(*changes.accessible));
            if (!secret_item_set_attributes_sync(item, schema(), updated.table, nullptr, &error))
                return fromError(error, false);
        }
    }
    return {};
}

KeychainResult SecretServiceKeychain::removeOnWorker(const KeychainQuery& query)
{
    KeychainResult result;
    SecretService* secrets = service(result);
    if (!secrets) return result;
    Attributes attributes;
    setQuery(attributes, query);
    Search found;
    result = search(secrets, attributes, false, found);
    // Deleting a locked item would raise a password prompt nobody may answer: report the lock.
    if (!result.ok()) return result;
    if (!found.items) return failure(KeychainStatus::itemNotFound, {});
    for (GList* node = found.items; node; node = node->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &error)) return fromError(error, false);
    }
    return {};
}
