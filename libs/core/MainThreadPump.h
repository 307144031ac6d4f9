#pragma once
// Waits of the main thread must keep the window answering and the main-thread
// queue served (the work waited for may need the main thread). The
// application installs the pump; core code that waits on the main thread
// calls PumpMainThread between short slices.

namespace mrth {

using MainThreadPumpFn = void (*)();

// Installs the pump (null removes it).
void SetMainThreadPump(MainThreadPumpFn pump);

// Runs the installed pump once when called on the main thread; else nothing.
void PumpMainThread();

}  // namespace mrth
