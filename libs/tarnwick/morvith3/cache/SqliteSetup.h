#pragma once
// SQLite's process-wide set-up: its memory on the program's heap. The disk
// cache's databases and the social tools' databases share it.

#include <string>

namespace mrth::tarnwick {

// Once per process: memory statistics off, no log callback, memory methods
// on the calling thread's block pools and the heap, SQLite initialised, its
// file layer opening only regular files (below), and its shutdown registered
// for process exit. Later calls answer at once. False when SQLite cannot be
// initialised or its files cannot be guarded. Any thread; call it before
// the first other SQLite call of the process.
//
// SQLite opens the files beside a database by itself, when it wants them (a
// journal first on a write), and would wait for ever reading a FIFO there.
// So every file it opens, the database too, is opened without waiting and
// kept only when it is a regular file, checked on what was opened: anything
// else fails that open (SQLITE_CANTOPEN) with a log line naming it.
[[nodiscard]] bool initSqlite();

// SQLite's own files beside a database: its rollback journal, its
// write-ahead log and that log's shared-memory index.
inline constexpr const char* SqliteSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// What the check below does with a side file that is not a regular file:
// leaves it (the database is not to be opened), or sets it aside
// (SetAsideUserFile) so that SQLite can make its own.
enum class IrregularSideFile { Refuse, SetAside };
enum class SideFileLog { Logged, Quiet };

// Whether the side files of the database at path let it be opened: each is
// missing or a regular file. Told before the open, so that the caller can
// use the database as a damaged one (its side file's contents are lost)
// instead of meeting SQLite's refusal later. Each other thing there (a FIFO,
// a folder, a link) is refused or set aside, with a log line naming it
// unless Quiet; false when any was found.
[[nodiscard]] bool sqliteSideFilesUsable(const std::string& path, IrregularSideFile what,
                                         SideFileLog log = SideFileLog::Logged);

// The name SQLite opens as a database in memory, with no file.
inline constexpr const char* SqliteInMemoryPath = ":memory:";

}  // namespace mrth::tarnwick
