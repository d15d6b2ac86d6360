#include "foundation/SqlitePageCache.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace {

// SQLite's lock-byte offset, fixed outside its own test builds.
constexpr unsigned pageCacheLockByteOffset = 0x40000000u;

sqlite3_pcache_methods2 pageCacheBase{};
std::mutex pageCacheInstallLock;
bool pageCacheInstalled = false;

struct PageCacheLayer {
    sqlite3_pcache* base = nullptr;
    unsigned parkingKey = 0;  // the lock-byte page's number at this cache's page size
};

PageCacheLayer* pageCacheLayer(sqlite3_pcache* cache)
{
    return reinterpret_cast<PageCacheLayer*>(cache);
}

unsigned pageCacheBaseKey(const PageCacheLayer* layer, unsigned key)
{
    return key == layer->parkingKey ? 0u : key;
}

int pageCacheInit(void*)
{
    return pageCacheBase.xInit ? pageCacheBase.xInit(pageCacheBase.pArg) : SQLITE_OK;
}

void pageCacheShutdown(void*)
{
    if (pageCacheBase.xShutdown) pageCacheBase.xShutdown(pageCacheBase.pArg);
}

sqlite3_pcache* pageCacheCreate(int pageSize, int extraSize, int purgeable)
{
    sqlite3_pcache* base = pageCacheBase.xCreate(pageSize, extraSize, purgeable);
    if (!base) return nullptr;
    auto* layer = static_cast<PageCacheLayer*>(sqlite3_malloc(sizeof(PageCacheLayer)));
    if (!layer) {
        pageCacheBase.xDestroy(base);
        return nullptr;
    }
    layer->base = base;
    layer->parkingKey = pageSize > 0 ? pageCacheLockByteOffset / unsigned(pageSize) + 1 : 0;
    return reinterpret_cast<sqlite3_pcache*>(layer);
}

void pageCacheCachesize(sqlite3_pcache* cache, int pages)
{
    pageCacheBase.xCachesize(pageCacheLayer(cache)->base, pages);
}

int pageCachePagecount(sqlite3_pcache* cache)
{
    return pageCacheBase.xPagecount(pageCacheLayer(cache)->base);
}

sqlite3_pcache_page* pageCacheFetch(sqlite3_pcache* cache, unsigned key, int createFlag)
{
    const PageCacheLayer* layer = pageCacheLayer(cache);
    return pageCacheBase.xFetch(layer->base, pageCacheBaseKey(layer, key), createFlag);
}

void pageCacheUnpin(sqlite3_pcache* cache, sqlite3_pcache_page* page, int discard)
{
    pageCacheBase.xUnpin(pageCacheLayer(cache)->base, page, discard);
}

void pageCacheRekey(sqlite3_pcache* cache, sqlite3_pcache_page* page, unsigned oldKey, unsigned newKey)
{
    const PageCacheLayer* layer = pageCacheLayer(cache);
    pageCacheBase.xRekey(layer->base, page, pageCacheBaseKey(layer, oldKey), pageCacheBaseKey(layer, newKey));
}

void pageCacheTruncate(sqlite3_pcache* cache, unsigned limit)
{
    const PageCacheLayer* layer = pageCacheLayer(cache);
    pageCacheBase.xTruncate(layer->base, limit);
    // The base never drops page 0 (a limit is at least 1): a page parked there goes as the
    // parking number would. Between rebalancing steps only, so normally there is none.
    if (limit > 0 && limit <= layer->parkingKey) {
        if (sqlite3_pcache_page* parked = pageCacheBase.xFetch(layer->base, 0, 0))
            pageCacheBase.xUnpin(layer->base, parked, 1);
    }
}

void pageCacheDestroy(sqlite3_pcache* cache)
{
    PageCacheLayer* layer = pageCacheLayer(cache);
    pageCacheBase.xDestroy(layer->base);
    sqlite3_free(layer);
}

void pageCacheShrink(sqlite3_pcache* cache)
{
    if (pageCacheBase.xShrink) pageCacheBase.xShrink(pageCacheLayer(cache)->base);
}

}  // namespace

namespace SqlitePageCache {

bool installOver(const sqlite3_pcache_methods2& base)
{
    std::lock_guard guard(pageCacheInstallLock);
    if (pageCacheInstalled) return false;
    pageCacheBase = base;
    sqlite3_pcache_methods2 layered{};
    layered.iVersion = base.iVersion;
    layered.pArg = nullptr;
    layered.xInit = pageCacheInit;
    layered.xShutdown = pageCacheShutdown;
    layered.xCreate = pageCacheCreate;
    layered.xCachesize = pageCacheCachesize;
    layered.xPagecount = pageCachePagecount;
    layered.xFetch = pageCacheFetch;
    layered.xUnpin = pageCacheUnpin;
    layered.xRekey = pageCacheRekey;
    layered.xTruncate = pageCacheTruncate;
    layered.xDestroy = pageCacheDestroy;
    layered.xShrink = pageCacheShrink;
    // Refused once SQLite is set up: its caches already belong to the base.
    pageCacheInstalled = sqlite3_config(SQLITE_CONFIG_PCACHE2, &layered) == SQLITE_OK;
    return pageCacheInstalled;
}

bool install()
{
    {
        std::lock_guard guard(pageCacheInstallLock);
        if (pageCacheInstalled) return false;
    }
    sqlite3_pcache_methods2 base{};
    if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &base) != SQLITE_OK || !base.xCreate) return false;
    return installOver(base);
}

}  // namespace SqlitePageCache
