#pragma once
// The outcome of a socket operation beside its bool result: a code of the
// program's own and the system's error number. An operation that clears the
// record sets both to 0 before it calls the system.

#include <cerrno>
#include <cstdint>

namespace mrth::tarnwick {

struct SocketError {
    // ownCode values.
    static constexpr std::int32_t UnresolvedHost = -4;
    // socketError of a connect on a socket that is already open.
    static constexpr std::int32_t AlreadyOpen = EALREADY;

    std::int32_t ownCode = 0;
    std::int32_t socketError = 0;  // errno of the failed call

    void clear() {
        ownCode = 0;
        socketError = 0;
    }
    // A bounded connect, send or receive that ran out of time.
    bool isTimeout() const {
        return socketError == EAGAIN || socketError == EWOULDBLOCK || socketError == ETIMEDOUT;
    }
};

}  // namespace mrth::tarnwick
