#pragma once
// A function run last in EnterThread, so on every thread started through
// Thread too: per-thread state a library wants made with each thread. Set
// at start-up before the program starts threads; null for none.

namespace mrth {

void SetThreadEntryHook(void (*hook)());

}  // namespace mrth
