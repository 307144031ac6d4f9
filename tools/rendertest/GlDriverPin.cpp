#include "rendertest/GlDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace mrth::test {
namespace {

bool IsDriverLibrary(const char* path) {
    return std::strstr(path, "/dri/") != nullptr || std::strstr(path, "libLLVM") != nullptr ||
           std::strstr(path, "libgallium") != nullptr ||
           // Loaded with the X libraries SDL opens and closes; its random
           // state stays allocated.
           std::strstr(path, "libbsd") != nullptr;
}

int PinDriverLibrary(dl_phdr_info* info, std::size_t, void*) {
    const char* const path = info->dlpi_name;
    if (path != nullptr && path[0] != '\0' && IsDriverLibrary(path)) {
        // Takes a reference that is never given back.
        (void)dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

}  // namespace

void KeepGlDriverLoaded() {
    dl_iterate_phdr(&PinDriverLibrary, nullptr);
}

}  // namespace mrth::test
