#pragma once
// SQLite's process-wide set-up: its memory on the program's heap. The disk
// cache's databases and the social tools' databases share it.

#include <string>

namespace mrth::tarnwick {

// Once per process: memory statistics off, no log callback, memory methods
// on the calling thread's block pools and the heap, SQLite initialised, and
// its shutdown registered for process exit. Later calls answer at once.
// False when SQLite cannot be initialised. Any thread; call it before the
// first other SQLite call of the process.
[[nodiscard]] bool initSqlite();

// Makes the database file at path when it is missing, private to the user
// (0600), for SQLite to open next: SQLite would make it under the umask,
// readable to everyone. ":memory:" and a file that exists are left as they
// are; a failure here leaves the making to SQLite.
void createPrivateDatabaseFile(const std::string& path);

}  // namespace mrth::tarnwick
