/*
 * Stands between SQLite and its own page cache: calls go on to the methods saved in g_base, while
 * fetch, rekey and truncate also keep a bound on the page numbers each cache holds. That bound may
 * be too high but must not be too low, because truncate skips a request on its word.
 * installPageCache has to fill g_base before SQLite can call the other functions.
 */
#include "backend/local/store/PageCache.h"

#include "backend/local/store/PageNumbers.h"

#include <new>
#include <sqlite3.h>

namespace velto::local {

namespace {

// SQLite's own cache, under the layer.
sqlite3_pcache_methods2 g_base;

struct Cache
{
    sqlite3_pcache* inner;
    PageNumbers numbers;
};

Cache* of(sqlite3_pcache* p)
{
    return reinterpret_cast<Cache*>(p);
}

int init(void*)
{
    return g_base.xInit ? g_base.xInit(g_base.pArg) : SQLITE_OK;
}

void shutdown(void*)
{
    if (g_base.xShutdown)
        g_base.xShutdown(g_base.pArg);
}

sqlite3_pcache* create(int pageSize, int extraSize, int purgeable)
{
    // The memory comes raw from SQLite's allocator, so the Cache is built in place here and
    // destroy must run its destructor by hand before freeing it.
    auto* cache = static_cast<Cache*>(sqlite3_malloc(sizeof(Cache)));
    if (!cache)
        return nullptr;
    new (cache) Cache{g_base.xCreate(pageSize, extraSize, purgeable), {}};
    if (!cache->inner) {
        sqlite3_free(cache);
        return nullptr;
    }
    return reinterpret_cast<sqlite3_pcache*>(cache);
}

void cacheSize(sqlite3_pcache* p, int pages)
{
    g_base.xCachesize(of(p)->inner, pages);
}

int pageCount(sqlite3_pcache* p)
{
    return g_base.xPagecount(of(p)->inner);
}

sqlite3_pcache_page* fetch(sqlite3_pcache* p, unsigned key, int createFlag)
{
    Cache* cache = of(p);
    sqlite3_pcache_page* page = g_base.xFetch(cache->inner, key, createFlag);
    // A lookup that may not create a page can return null; no page is held then, so its number
    // must not raise the bound.
    if (page)
        cache->numbers.held(key);
    return page;
}

void unpin(sqlite3_pcache* p, sqlite3_pcache_page* page, int discard)
{
    g_base.xUnpin(of(p)->inner, page, discard);
}

void rekey(sqlite3_pcache* p, sqlite3_pcache_page* page, unsigned from, unsigned to)
{
    Cache* cache = of(p);
    g_base.xRekey(cache->inner, page, from, to);
    cache->numbers.moved(from, to);
}

void truncate(sqlite3_pcache* p, unsigned limit)
{
    Cache* cache = of(p);
    // With a highest number of 100 and no parked page, a limit of 101 stops here, while a limit of
    // 100 goes through and leaves the bound at 99.
    if (!cache->numbers.mayHoldFrom(limit))
        return;
    g_base.xTruncate(cache->inner, limit);
    cache->numbers.droppedFrom(limit);
}

void destroy(sqlite3_pcache* p)
{
    Cache* cache = of(p);
    g_base.xDestroy(cache->inner);
    cache->~Cache();
    sqlite3_free(cache);
}

void shrink(sqlite3_pcache* p)
{
    if (g_base.xShrink)
        g_base.xShrink(of(p)->inner);
}

} // namespace

bool installPageCache()
{
    // sqlite3_config is refused once SQLite has started, and must not run beside another thread
    // that uses SQLite: the first opening of a store comes before any other use in this program.
    static const bool installed = [] {
        // The original methods must be saved before the layer replaces them: read afterwards,
        // g_base would hold the layer's own functions, which would then call themselves.
        if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &g_base) != SQLITE_OK || !g_base.xCreate)
            return false;
        static const sqlite3_pcache_methods2 layer{1,         nullptr,   init,  shutdown, create,
                                                   cacheSize, pageCount, fetch, unpin,    rekey,
                                                   truncate,  destroy,   shrink};
        return sqlite3_config(SQLITE_CONFIG_PCACHE2, &layer) == SQLITE_OK;
    }();
    return installed;
}

} // namespace velto::local
