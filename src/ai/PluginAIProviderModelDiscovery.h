#pragma once

#include "ai/model/PluginAIProviderModelSummary.h"
#include "ai/model/PluginAIProviderProfile.h"
#include "foundation/Queues.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

class UserDefaults;
class PluginAIProviderRegistry;
class PluginAIProviderCredentialStore;

struct PluginAIProviderModelCacheSnapshot {
    QDateTime fetchedAt;
    QList<PluginAIProviderModelSummary> models;
    friend bool operator==(const PluginAIProviderModelCacheSnapshot&,
                           const PluginAIProviderModelCacheSnapshot&) = default;
};

namespace PluginAIProviderNotifications {
inline const QString modelCacheDidChange = QStringLiteral("com.Quivyx.pluginAIProviderModelCacheDidChange");
}

// The models of each provider account, cached in the shared suite as one document, and the fetch
// that fills it. Every read and write of the document runs on the cache queue.
class PluginAIProviderModelDiscovery {
public:
    static inline const QString cacheKey = QStringLiteral("PluginAIProviderModelDiscovery.modelCache.v1");
    // An unreadable document is moved here before the next write replaces it.
    static inline const QString unreadableCacheKey =
        QStringLiteral("PluginAIProviderModelDiscovery.modelCache.v1.unreadable");

    static PluginAIProviderModelDiscovery& shared();
    PluginAIProviderModelDiscovery(UserDefaults& defaults, PluginAIProviderRegistry& registry,
                                   PluginAIProviderCredentialStore& store);
    ~PluginAIProviderModelDiscovery();

    std::optional<PluginAIProviderModelCacheSnapshot> cacheSnapshot(const QString& account);
    // The cached list, else the profile's default model (and built-in extras).
    QList<PluginAIProviderModelSummary> cachedModels(const QString& account);
    void storeModels(const QList<PluginAIProviderModelSummary>& models, const QString& account);
    void addCustomModel(const QString& account, const QString& modelID, const QString& displayName,
                        PluginAIProviderModelCapability capability);
    void removeModelCapability(const QString& modelID, PluginAIProviderModelCapability capability,
                               const QString& account);
    void postModelCacheDidChange(const QString& account);

    // Fetches, parses and stores the account's model list; throws PluginAIProxyError or the
    // transport error. The credential is resolved off the calling thread.
    QCoro::Task<QList<PluginAIProviderModelSummary>> refreshModels(QString account);

private:
    struct CachedModelList {
        QDateTime fetchedAt;
        QList<PluginAIProviderModelSummary> models;
    };
    using Entries = QMap<QString, CachedModelList>;
    Entries loadCacheEntries();
    void saveCacheEntries(const Entries& entries);

    UserDefaults& m_defaults;
    PluginAIProviderRegistry& m_registry;
    PluginAIProviderCredentialStore& m_store;
    // The last document decoded and what it gave, under the mutex.
    std::recursive_mutex m_decodedCacheMutex;  // the unreadable-copy write notifies, and may be read again
    std::optional<QByteArray> m_decodedCacheData;
    Entries m_decodedCacheEntries;
    std::unique_ptr<SerialQueue> m_resolveQueue;
    std::unique_ptr<SerialQueue> m_cacheQueue;
};
