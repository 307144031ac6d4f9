/*
 * Passes the request on to the platform layer, which does it.
 */
#include "rendertest/GlDriverPin.h"

#include "platform/os/OsGlContextLayer.h"

namespace mrth::test {

void KeepGlDriverLoaded() {
    os::KeepGlDriverResident();
}

}  // namespace mrth::test
