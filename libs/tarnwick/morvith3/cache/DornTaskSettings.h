#pragma once
// Deployment settings of the cache worker's network side. The defaults are
// the shipped client's; tests and other deployments set their own.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/DornNetSettings.h"

namespace mrth {
class Clock;
}

namespace mrth::tarnwick {

struct DornTaskSettings {
    // Where the worker's configuration message points the task: the TCP
    // group stream's hosts ("host:port") and the HTTP base address.
    std::string primaryHost = "binaryUrl1";
    std::string httpBase = "httpurl";
    std::string alternateHost;
    // Sent after every handshake and as k in every HTTP group address.
    std::int32_t fixedNumber = 927;
    // The stream's bounds, the cache-download client's own: the largest
    // response it accepts (container and trailing bytes), the silence it
    // allows while requests wait and a response's deadline. Its other
    // fields are not used here.
    DornNetSettings streamLimits;
    // Caps on what downloaded containers may declare.
    CacheLimits limits;
    // The task's time source; null: the process clock.
    const Clock* clock = nullptr;
};

}  // namespace mrth::tarnwick
