#pragma once
// A loopback peer that answers every connection with the same bytes: it
// sends them whole, ends its sending side, and reads (and drops) what the
// client sends until the client closes, so nothing it sent is lost to a
// reset. For fuzzing and testing readers of a stream.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/LoopbackListener.h"

namespace mrth::test {

class BytesPeer {
public:
    // Null, with the reason in error, when it cannot listen.
    static std::unique_ptr<BytesPeer> Start(std::string& error);

    // The bytes of the connections accepted from now on.
    void SetReply(std::vector<std::uint8_t> bytes);
    // "127.0.0.1:<port>".
    std::string HostAndPort() const;

private:
    BytesPeer() = default;
    void Serve(int fd, int wakeFd);

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_reply;  // under m_mutex
    std::unique_ptr<LoopbackListener> m_listener;
};

}  // namespace mrth::test
