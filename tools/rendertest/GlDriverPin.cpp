#include "rendertest/GlDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace mrth::test {

void KeepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) -> int {
            const char* const name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "_dri.so") != nullptr) {
                // Already loaded: this only takes a reference and marks it
                // never to be unloaded.
                (void)dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

}  // namespace mrth::test
