#pragma once

struct sqlite3_pcache_methods2;

// A thin layer over SQLite's page cache. When the b-tree rebalances pages, it parks one for a
// moment under the number of the lock-byte page (262,145 with 4 KiB pages), a number no stored
// page ever has. The default cache then keeps that number as its highest page, and the
// truncation at the end of the next write transaction walks every bucket of its hash table
// instead of the few past the file's end. The layer parks that page under number 0 instead,
// which no page has either, so the cache's highest page stays within the file.
namespace SqlitePageCache {

// Puts the layer over the cache SQLite would use; once per process, before SQLite is set up.
// False when SQLite was set up already (the default cache then stays).
bool install();
// Puts the layer over base (tests give a cache that records what reaches it). Only the first
// successful installation in a process counts.
bool installOver(const sqlite3_pcache_methods2& base);

}  // namespace SqlitePageCache
