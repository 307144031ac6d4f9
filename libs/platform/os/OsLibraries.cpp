/*
 * Walks the loaded libraries and pins those whose path contains a wanted name, so that later
 * unloads leave them in place.
 */
#include "platform/os/OsLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <span>

namespace mrth::os {
namespace {

int PinLibrary(dl_phdr_info* info, std::size_t, void* data) {
    const char* const path = info->dlpi_name;
    // The main program is listed with an empty name.
    if (path == nullptr || path[0] == '\0') return 0;
    const auto& wanted = *static_cast<const std::span<const char* const>*>(data);
    for (const char* const name : wanted) {
        if (std::strstr(path, name) != nullptr) {
            // A reference that is never given back.
            (void)dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    // Zero keeps the walk going, as several libraries may match.
    return 0;
}

}  // namespace

void KeepLibrariesResident(std::span<const char* const> names) {
    dl_iterate_phdr(&PinLibrary, &names);
}

}  // namespace mrth::os
