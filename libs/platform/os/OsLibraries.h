#pragma once
// Shared libraries the host's interfaces load on demand.

namespace mrth::os {

// Keeps every loaded library whose path contains one of names resident until
// the process ends: a later unload (SDL unloads what it loaded when its
// subsystem quits) is then a no-op. Unloading at exit gains nothing, and it
// leaves a library's allocations without a module and its thread-local
// blocks behind in each thread's table, which the leak checker reads at exit.
void KeepLibrariesResident(const char* const* names, int count);

template <int N>
void KeepLibrariesResident(const char* const (&names)[N]) {
    KeepLibrariesResident(names, N);
}

}  // namespace mrth::os
