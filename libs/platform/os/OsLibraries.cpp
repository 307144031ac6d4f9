#include "platform/os/OsLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace mrth::os {
namespace {

struct Wanted {
    const char* const* names;
    int count;
};

int PinLibrary(dl_phdr_info* info, std::size_t, void* data) {
    const char* const path = info->dlpi_name;
    if (path == nullptr || path[0] == '\0') return 0;
    const Wanted& wanted = *static_cast<const Wanted*>(data);
    for (int i = 0; i < wanted.count; ++i) {
        if (std::strstr(path, wanted.names[i]) != nullptr) {
            // A reference that is never given back.
            (void)dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

}  // namespace

void KeepLibrariesResident(const char* const* names, int count) {
    Wanted wanted{names, count};
    dl_iterate_phdr(&PinLibrary, &wanted);
}

}  // namespace mrth::os
