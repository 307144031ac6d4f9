#pragma once
// One ICMP echo on the host, through an unprivileged datagram socket (the
// kernel fills in the identifier and checks the reply's; no raw socket and
// no special rights are needed where net.ipv4.ping_group_range lets the
// user's group in).

#include <array>
#include <cstdint>

namespace mrth::os {

// Sends one echo request without payload to the address (kind 0: IPv4 in
// the first 4 bytes, 1: IPv6) and waits up to timeoutMs for its reply.
// Answers the round trip in milliseconds by the monotonic clock, or -1:
// the host refused the socket (EACCES or EPERM outside the ping group
// range, EAFNOSUPPORT without IPv6: nothing was sent), the send failed, or
// no reply came in time. Any other kind gives 0. errorOut receives the
// errno of a refused socket or a failed send, else 0.
[[nodiscard]] std::int32_t SendIcmpEcho(std::int32_t kind,
                                        const std::array<std::uint8_t, 16>& address,
                                        std::uint32_t timeoutMs, std::int32_t& errorOut);

}  // namespace mrth::os
