// Loaded ahead of the client's libraries (LD_PRELOAD) by the signal test:
// its initialiser, among the first code of the process after the loader,
// sends the process SIGTERM before any other library or the program has
// been initialised.

#include <signal.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void SendTerminationAtLoad() {
    ::kill(::getpid(), SIGTERM);
}

}  // namespace
