/*
 * Turns SIGINT and SIGTERM into one flag, which the waiting loop checks between polls of at most
 * 200 ms.
 */
#include "testsupport/StopRequest.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace mrth::test {
namespace {

volatile sig_atomic_t s_stop = 0;

void OnStopSignal(int) {
    s_stop = 1;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() {
    return s_stop != 0;
}

void WaitForStopRequest(bool untilStdinCloses) {
    CatchStopSignals();
    while (s_stop == 0) {
        // With a count of 0, poll ignores this entry and serves as a sleep that a signal can cut
        // short.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // Short slices: a signal between the check and the poll waits one.
        const int ready = poll(&input, untilStdinCloses ? 1 : 0, 200);
        if (ready > 0 && untilStdinCloses) {
            char scratch[256];
            const ssize_t got = read(STDIN_FILENO, scratch, sizeof scratch);
            // Zero bytes is end of file; an interrupted or momentarily empty read goes round
            // again.
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
        }
    }
}

}  // namespace mrth::test
