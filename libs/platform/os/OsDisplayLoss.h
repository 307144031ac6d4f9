#pragma once

namespace mrth::os {

// From now on a broken display connection ends the process at once, with
// "display connection lost: the program ends" on standard error and exit
// code 1. Xlib's own ending calls exit(), whose at-exit teardown waits on
// threads blocked behind the main thread's drawing: the program would hang.
// Nothing can be shown through a lost display, so nothing is lost by ending.
void EndOnDisplayLoss();

}  // namespace mrth::os
