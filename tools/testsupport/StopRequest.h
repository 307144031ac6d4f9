#pragma once
// How the test peers' programs learn that they should end: SIGINT or
// SIGTERM, or, when asked, standard input closing (so a peer started by a
// script ends with the script, however the script ends).

namespace mrth::test {

// Catches SIGINT and SIGTERM from now on; a signal before a wait ends that
// wait at once.
void CatchStopSignals();
// True once a stop signal came.
bool StopSignalled();
// Waits for a stop signal, or for standard input to close when
// untilStdinCloses; what arrives on standard input is read and dropped.
void WaitForStopRequest(bool untilStdinCloses);

}  // namespace mrth::test
