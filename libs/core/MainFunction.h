#pragma once
// The program's entry function, recorded by main() so that crash reports can
// give its address in their header.

namespace mrth {

void SetMainFunctionAddress(const void* address);

// Null until main() has recorded itself.
const void* MainFunctionAddress();

}  // namespace mrth
