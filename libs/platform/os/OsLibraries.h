#pragma once
// Shared libraries the host's interfaces load on demand.

#include <span>

namespace mrth::os {

// Keeps every loaded library whose path contains one of names resident until
// the process ends: a later unload (SDL unloads what it loaded when its
// subsystem quits) is then a no-op. Unloading at exit gains nothing and
// leaves the library's allocations without a module.
void KeepLibrariesResident(std::span<const char* const> names);

}  // namespace mrth::os
