#pragma once
// What every crash report adds after its message and stack, so that a report
// read later says which build crashed, when, and what else was running: the
// build's version, kind, branch and commit, the time (UTC), and each thread
// of the process with its full name where it gave one.

#include <cstdint>
#include <string>

namespace mrth {

// The lines for a crash at unixSeconds (wall clock), each ended by "\n":
//   "Build: <major>.<minor> <kind>, branch <branch>, commit <commit>"
//   "Time: YYYY-MM-DD hh:mm:ss UTC"
//   "Threads: <count>", then one "  <id> <name>" per thread.
std::string CrashContextText(std::int64_t unixSeconds);
// The same now.
std::string CrashContextText();

}  // namespace mrth
