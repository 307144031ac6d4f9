#pragma once
// Deployment settings of the cache-download connection. The defaults are
// the live service's; tests and other deployments set their own.

#include <algorithm>
#include <cstdint>
#include <limits>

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
    // steadily it drips: a floor, and on top of it the bytes it announces
    // at a modest rate (responseDeadlineMilliseconds). A group of a few
    // hundred bytes has about the floor, the largest group the store keeps
    // (16 MiB) about 138 s. Floor 0: no bound.
    static constexpr std::uint32_t ModestBytesPerSecond = 128 * 1024;
    static constexpr std::uint32_t ResponseFloorMilliseconds = 10000;
    std::uint32_t responseDeadlineFloorMilliseconds = ResponseFloorMilliseconds;
    std::uint32_t responseBytesPerSecond = ModestBytesPerSecond;  // 0: the floor alone

    // The one rule of both download paths (DornNetClient, DornStream): the
    // milliseconds a response of this many bytes may take from its first
    // byte, rounded up; 0 for no bound.
    [[nodiscard]] std::uint64_t responseDeadlineMilliseconds(std::uint64_t bytes) const {
        if (responseDeadlineFloorMilliseconds == 0) return 0;
        const std::uint64_t counted =
            std::min(bytes, std::numeric_limits<std::uint64_t>::max() / 2000);
        const std::uint64_t atRate =
            responseBytesPerSecond == 0
                ? 0
                : (counted * 1000 + responseBytesPerSecond - 1) / responseBytesPerSecond;
        return responseDeadlineFloorMilliseconds + atRate;
    }
    // The socket's receive buffer.
    std::uint32_t receiveBufferBytes = 512 * 1024;
    // A host that has not answered a connect by then is passed over, as one
    // that refused (0: the system's own limit, minutes).
    std::uint32_t connectTimeoutMilliseconds = 30000;
};

}  // namespace mrth::tarnwick
