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

// The name SQLite opens as a database in memory, with no file.
inline constexpr const char* SqliteInMemoryPath = ":memory:";

}  // namespace mrth::tarnwick
