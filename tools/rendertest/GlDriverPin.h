#pragma once
// Keeps the GL driver's libraries loaded until the process ends. Mesa
// unloads its driver when the display closes; what the driver's globals
// still reference (compiled shader caches made by the first draw) then
// looks leaked to the leak checker, and its stacks no longer resolve.
// Call with a context alive, before the display closes.

namespace mrth::test {

void KeepGlDriverLoaded();

}  // namespace mrth::test
