#pragma once
// Deployment settings of the cache-download connection. The defaults are
// the live service's; tests and other deployments set their own.

#include <cstdint>

#include "tarnwick/morvith3/cache/SectorFile.h"

namespace mrth::tarnwick {

struct DornNetSettings {
    // Sent in the handshake; the service refuses a revision it does not serve.
    std::uint32_t clientRevision = 212;
    // Largest length a response header may announce. A larger one is a
    // protocol error: nothing is allocated for it and the connection ends.
    std::uint32_t maxResponseBytes = 64u << 20;
    // How long a response whose request the thread does not know may wait
    // for that request to be sent; then the connection ends (106).
    std::uint32_t unmatchedResponseWaitMilliseconds = 5000;
    // Pause after a walk over every host found none that answered, so an
    // unreachable service is not asked again in a busy loop.
    std::uint32_t retryPauseMilliseconds = 100;
    // Silence a connection may keep while anything is owed: the handshake's
    // answer, the rest of a response begun, or any answer at all while
    // requests are open (counted from the later of the last byte and the
    // send that left it owing). Then it ends, and its open requests go out
    // again on the next. With nothing owed it may stay quiet for ever.
    // 0: no bound.
    std::uint32_t stalledResponseMilliseconds = 5000;
    // Time a response may take from its first byte to its last, however
    // steadily it drips: the largest group the store keeps at a modest
    // rate (about 128 s). 0: no bound.
    static constexpr std::uint32_t ModestBytesPerSecond = 128 * 1024;
    std::uint32_t responseDeadlineMilliseconds = static_cast<std::uint32_t>(
        (std::uint64_t{SectorFile::MaxGroupBytes} * 1000 + ModestBytesPerSecond - 1) /
        ModestBytesPerSecond);
    // The socket's receive buffer.
    std::uint32_t receiveBufferBytes = 512 * 1024;
    // A host that has not answered a connect by then is passed over, as one
    // that refused (0: the system's own limit, minutes).
    std::uint32_t connectTimeoutMilliseconds = 30000;
};

}  // namespace mrth::tarnwick
