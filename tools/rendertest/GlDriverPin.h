#pragma once
// Keeps the loaded Mesa DRI driver in the process until exit. The GL library
// unloads the driver when the process ends, before LeakSanitizer looks; the
// blocks the driver keeps for the process (it makes some at the first draw)
// would then be reported as leaks, with frames no suppression can name.
// Pinned, they stay reachable from the driver's data.

namespace mrth::test {

// Call with a context current (the driver is loaded then); any number of times.
void KeepGlDriverLoaded();

}  // namespace mrth::test
