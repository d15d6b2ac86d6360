#pragma once

// A file layer over SQLite's default one for databases in write-ahead-log mode. A commit writes
// each page to the log as two writes (the frame's header, then the page), so a commit of ten
// pages costs twenty system calls, most of the commit's time. The layer gathers the frames of a
// commit in memory and writes them with one call when the commit frame's page arrives, before
// the commit is published to other connections. Anything else SQLite does with the log, or with
// its database's shared index and locks, writes what was gathered first; so does a batch that
// would pass 128 KiB. A killed process therefore keeps every commit that returned, as without it.
struct sqlite3_vfs;

namespace SqliteLogGathering {

// Registers the layer once per process (not as the default); the name to open connections with,
// or nullptr when SQLite has no default layer to put it over.
const char* vfsName();
// Registers the layer over base under name (tests put it over a layer that records what reaches
// the files); name must outlive the process. The name, or nullptr on failure.
const char* registerOver(sqlite3_vfs* base, const char* name);

}  // namespace SqliteLogGathering
