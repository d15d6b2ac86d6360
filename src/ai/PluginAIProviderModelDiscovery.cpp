#include "ai/PluginAIProviderModelDiscovery.h"

#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/PluginAIModelListParser.h"
#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Async.h"
#include "foundation/HttpClient.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"

#include <QStringDecoder>

namespace {

using PluginAIModelListParser::mergeModelSummaries;

bool discoveryMatches(const PluginAIProviderModelSummary& model, const QString& id)
{
    return model.id.trimmed().compare(id, Qt::CaseInsensitive) == 0 ||
           model.displayName.trimmed().compare(id, Qt::CaseInsensitive) == 0;
}

}  // namespace

PluginAIProviderModelDiscovery& PluginAIProviderModelDiscovery::shared()
{
    static PluginAIProviderModelDiscovery discovery(PreferencesManager::shared().userDefaults,
                                                    PluginAIProviderRegistry::shared(),
                                                    PluginAIProviderCredentialStore::shared());
    return discovery;
}

PluginAIProviderModelDiscovery::PluginAIProviderModelDiscovery(UserDefaults& defaults,
                                                               PluginAIProviderRegistry& registry,
                                                               PluginAIProviderCredentialStore& store)
    : m_defaults(defaults),
      m_registry(registry),
      m_store(store),
      m_resolveQueue(
          std::make_unique<SerialQueue>(QStringLiteral("com.Quivyx.PluginAIProviderModelDiscovery.resolve"))),
      m_cacheQueue(std::make_unique<SerialQueue>(QStringLiteral("com.Quivyx.PluginAIProviderModelDiscovery.cache")))
{}

PluginAIProviderModelDiscovery::~PluginAIProviderModelDiscovery() = default;

PluginAIProviderModelDiscovery::Entries PluginAIProviderModelDiscovery::loadCacheEntries()
{
    // Readers come from any thread without the cache queue; writers still go through it.
    const std::lock_guard lock(m_decodedCacheMutex);
    const QByteArray data = m_defaults.dataForKey(cacheKey);
    if (data.isEmpty()) return {};
    // Every chat request reads the cache: decode the document again only when it changed.
    if (m_decodedCacheData && *m_decodedCacheData == data) return m_decodedCacheEntries;
    Entries entries;
    try {
        const Json document = JsonCoding::parseOrThrow(data);
        const Json map = JsonCoding::require<Json>(document, "entries");
        if (!map.is_object()) JsonCoding::throwTypeMismatch("entries", "Dictionary");
        for (auto it = map.begin(); it != map.end(); ++it) {
            CachedModelList list;
            list.fetchedAt = JsonCoding::fromReferenceSeconds(JsonCoding::require<double>(*it, "fetchedAt"));
            const Json models = JsonCoding::require<Json>(*it, "models");
            if (!models.is_array()) JsonCoding::throwTypeMismatch("models", "Array");
            for (const Json& model : models) list.models.append(PluginAIProviderModelSummary::fromJson(model));
            entries.insert(QString::fromStdString(it.key()), list);
        }
    } catch (const QuivyxError& error) {
        // Every account's list lives in this one document: keep the unreadable copy aside instead
        // of letting the next write wipe them all.
        if (m_defaults.dataForKey(unreadableCacheKey) != data) {
            m_defaults.set(unreadableCacheKey, data);
            systemLogError(QStringLiteral("The AI model cache is unreadable (%1); kept aside under %2")
                               .arg(error.description, unreadableCacheKey));
        }
        return {};
    }
    m_decodedCacheData = data;
    m_decodedCacheEntries = entries;
    return entries;
}

void PluginAIProviderModelDiscovery::saveCacheEntries(const Entries& entries)
{
    Json map = Json::object();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        Json models = Json::array();
        for (const auto& model : it->models) models.push_back(model.toJson());
        map[it.key().toStdString()] =
            Json{{"fetchedAt", JsonCoding::toReferenceSeconds(it->fetchedAt)}, {"models", models}};
    }
    m_defaults.set(cacheKey, JsonCoding::encode(Json{{"entries", map}}));
}

std::optional<PluginAIProviderModelCacheSnapshot> PluginAIProviderModelDiscovery::cacheSnapshot(const QString& account)
{
    const QString key = normalizeIdentifierKey(account);
    // Read in place: every chat request reads the cache, and a hop onto the cache queue cost more
    // than the read. A store running meanwhile is seen whole or not at all.
    const Entries entries = loadCacheEntries();
    if (auto it = entries.constFind(key); it != entries.constEnd())
        return PluginAIProviderModelCacheSnapshot{it->fetchedAt, mergeModelSummaries(it->models)};
    return std::nullopt;
}

QList<PluginAIProviderModelSummary> PluginAIProviderModelDiscovery::cachedModels(const QString& account)
{
    if (auto snapshot = cacheSnapshot(account)) return snapshot->models;
    const auto profile = m_registry.profileForCredentialProvider(account);
    if (!profile) return {};
    QList<PluginAIProviderModelSummary> models{{profile->defaultModel,
                                                profile->defaultModel,
                                                {PluginAIProviderModelCapability::text},
                                                {QStringLiteral("text")},
                                                std::nullopt,
                                                std::nullopt}};
    models += PluginAIModelListParser::builtInExtraModels(*profile);
    return mergeModelSummaries(models);
}

void PluginAIProviderModelDiscovery::storeModels(const QList<PluginAIProviderModelSummary>& models,
                                                 const QString& account)
{
    const auto merged = mergeModelSummaries(models);
    const QString key = normalizeIdentifierKey(account);
    m_cacheQueue->sync([&] {
        Entries entries = loadCacheEntries();
        entries.insert(key, {Scheduler::shared().now(), merged});
        saveCacheEntries(entries);
    });
    postModelCacheDidChange(account);
}

void PluginAIProviderModelDiscovery::addCustomModel(const QString& account, const QString& modelID,
                                                    const QString& displayName,
                                                    PluginAIProviderModelCapability capability)
{
    const QString id = modelID.trimmed();
    if (id.isEmpty()) return;
    const QString name = displayName.trimmed().isEmpty() ? id : displayName.trimmed();
    const QString key = normalizeIdentifierKey(account);
    m_cacheQueue->sync([&] {
        Entries entries = loadCacheEntries();
        const auto existing = entries.constFind(key);
        QList<PluginAIProviderModelSummary> models =
            existing != entries.constEnd() ? existing->models : QList<PluginAIProviderModelSummary>{};
        auto found =
            std::find_if(models.begin(), models.end(), [&](const auto& model) { return discoveryMatches(model, id); });
        if (found != models.end()) {
            if (found->displayName.isEmpty()) found->displayName = name;
            found->capabilities = orderedCapabilities(found->capabilities + QList{capability});
        } else {
            models.append({id, name, {capability}, {QStringLiteral("text")}, localized("Custom"), std::nullopt});
        }
        const QDateTime fetchedAt = existing != entries.constEnd() ? existing->fetchedAt : Scheduler::shared().now();
        entries.insert(key, {fetchedAt, mergeModelSummaries(models)});
        saveCacheEntries(entries);
    });
    postModelCacheDidChange(account);
}

void PluginAIProviderModelDiscovery::removeModelCapability(const QString& modelID,
                                                           PluginAIProviderModelCapability capability,
                                                           const QString& account)
{
    const QString id = modelID.trimmed();
    if (id.isEmpty()) return;
    const QString key = normalizeIdentifierKey(account);
    bool changed = false;
    m_cacheQueue->sync([&] {
        Entries entries = loadCacheEntries();
        auto existing = entries.find(key);
        if (existing == entries.end()) return;
        QList<PluginAIProviderModelSummary> kept;
        for (auto model : existing->models) {
            if (discoveryMatches(model, id)) {
                changed = true;
                model.capabilities.removeAll(capability);
                if (model.capabilities.isEmpty()) continue;
                model.capabilities = orderedCapabilities(model.capabilities);
            }
            kept.append(model);
        }
        existing->models = mergeModelSummaries(kept);
        saveCacheEntries(entries);
    });
    if (changed) postModelCacheDidChange(account);
}

void PluginAIProviderModelDiscovery::postModelCacheDidChange(const QString& account)
{
    MainQueue::async([this, account] {
        NotificationCenter::defaultCenter().post(PluginAIProviderNotifications::modelCacheDidChange, this,
                                                 {{QStringLiteral("accountIdentifier"), account}});
    });
}

QCoro::Task<QList<PluginAIProviderModelSummary>> PluginAIProviderModelDiscovery::refreshModels(QString account)
{
    const auto profile = m_registry.profileForCredentialProvider(account);
    if (!profile) throw PluginAIProxyError(localized("Provider profile was not found."));
    const QString name = profile->displayName;
    // Resolution may block on a token refresh: never on the calling (main) thread.
    PluginAIProviderCredentialStore* store = &m_store;
    const PluginAIProviderProfile resolved = *profile;
    auto resolveTask = runOn(*m_resolveQueue, [store, resolved] { return store->resolveRuntimeCredential(resolved); });
    const PluginAIProviderRuntimeCredential credential = co_await resolveTask;

    const auto url = profile->modelsEndpointURL(credential.baseURLString);
    if (!url) throw PluginAIProxyError(localizedFormat("%1 does not define a model list endpoint.", {name}));
    HttpRequest request;
    request.url = *url;
    request.timeoutSeconds = 45;
    request.maximumBytes = 32 * 1024 * 1024;
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    profile->applyAuthorizationHeader(request, credential);
    request.headers.append({QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Quivyx")});
    for (const auto& [header, value] : profile->defaultHeaders)
        request.headers.append({header.toUtf8(), value.toUtf8()});

    auto sendTask = HttpClient::shared().send(request);
    const HttpResponse response = co_await sendTask;
    const bool codex = profile->credentialProviderIdentifier == QLatin1String("openai-codex");
    if (response.statusCode >= 200 && response.statusCode <= 299) {
        const auto json = JsonCoding::parse(response.body);
        if (!json || !(json->is_object() || json->is_array()))
            throw PluginAIProxyError(localizedFormat("%1 model list returned invalid JSON.", {name}));
        auto models = PluginAIModelListParser::parseModelList(*json, codex);
        models += PluginAIModelListParser::builtInExtraModels(*profile);
        models = mergeAvailableModelSummaries(models);
        if (models.isEmpty() && codex) models = PluginAIModelListParser::codexFallbackModels();
        if (models.isEmpty())
            throw PluginAIProxyError(localizedFormat("%1 did not return any models for this account.", {name}));
        storeModels(models, account);
        co_return models;
    }
    if (codex) {
        const auto models = PluginAIModelListParser::codexFallbackModels();
        storeModels(models, account);
        co_return models;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(response.body);
    if (decoder.hasError()) text.clear();
    std::optional<PluginAIProviderHTTPErrorPayload> payload;
    if (auto json = JsonCoding::parse(response.body); json && json->is_object())
        payload = PluginAIProviderHTTPErrorPayload::parse(*json, response.statusCode);
    if (payload && payload->indicatesInvalidatedToken() &&
        profile->authType == PluginAIProviderAuthType::oauthExternal) {
        const std::optional<QString> reason = payload->code   ? payload->code
                                              : payload->type ? payload->type
                                                              : payload->message;
        m_store.invalidateOAuthCredential(account, name, reason);
        throw PluginAIProxyError(PluginAIProviderCredentialStore::oauthReconnectMessage(name),
                                 QStringLiteral("auth_reconnect_required"), PluginAIErrorKind::authRequired,
                                 profile->credentialProviderIdentifier, name, true);
    }
    const auto kind = PluginAIErrorKinds::classifyHTTPFailure(response.statusCode, payload, text);
    std::optional<QString> code = PluginAIErrorKinds::defaultErrorCode(kind);
    if (payload && payload->code && !payload->code->isEmpty()) code = payload->code;
    throw PluginAIProxyError(localizedFormat("%1 model list returned HTTP %2. %3",
                                             {name, QString::number(response.statusCode), text.left(700)}),
                             code, kind, profile->credentialProviderIdentifier, name, false, response.statusCode);
}
