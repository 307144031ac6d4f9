#pragma once
// Blocking TCP sockets on the host: name resolution, connect, send,
// receive, shutdown and close. Failures come back as errno values; a send
// to a peer that has gone never raises SIGPIPE. Interrupted calls are
// resumed here, so callers never see EINTR.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mrth::os {

using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;

// One entry of a resolved address list; the list is the host's own
// (getaddrinfo's) and is opaque outside this layer.
struct ResolvedAddress;

// What one resolved entry describes.
struct ResolvedEndpoint {
    std::int32_t kind = -1;  // 0 IPv4, 1 IPv6, else none
    std::array<std::uint8_t, 16> bytes{};
    std::uint16_t port = 0;  // host byte order
    std::int32_t socketType = 0;
    std::int32_t protocol = 0;
};

// Resolves host and service (a port number; empty for none) to stream
// addresses of any family, with AI_ADDRCONFIG. A host with only loopback
// may have no configured address, so a numeric host that fails is tried
// again without that flag. Null when nothing resolves; free the list with
// FreeResolvedAddresses.
[[nodiscard]] ResolvedAddress* ResolveStreamAddresses(const char* host, const char* service);
void FreeResolvedAddresses(ResolvedAddress* list);
// The entry after entry; null at the end.
[[nodiscard]] const ResolvedAddress* NextResolvedAddress(const ResolvedAddress& entry);
[[nodiscard]] ResolvedEndpoint DescribeResolvedAddress(const ResolvedAddress& entry);

// The numeric text of an address (kind 0: 4 bytes, kind 1: 16 bytes); empty
// for any other kind.
[[nodiscard]] std::string IpAddressText(std::int32_t kind, const std::array<std::uint8_t, 16>& bytes);

// A socket for the entry's family, type and protocol, close-on-exec, with
// Nagle's algorithm off. InvalidSocket with errno in error on failure.
[[nodiscard]] SocketHandle OpenStreamSocket(const ResolvedAddress& entry, std::int32_t& error);
// Sets the kernel's receive and send buffer sizes; -1 leaves one as it is.
bool SetSocketBufferSizes(SocketHandle socket, std::int32_t receiveBytes, std::int32_t sendBytes);
// Ends connects that wait on it, at once: made once, raised from any thread,
// and it stays raised. InvalidSocket when the system refuses one.
[[nodiscard]] SocketHandle CreateConnectCanceller();
void RaiseConnectCanceller(SocketHandle canceller);
// Lowers a raised canceller again, for the next connect. The owner calls it
// only while no connect can be waiting on it.
void LowerConnectCanceller(SocketHandle canceller);
void CloseConnectCanceller(SocketHandle canceller);

// Bounds later sends and receives: one that waits longer than its time
// fails with EAGAIN (a send that moved some bytes returns their count).
// 0 waits without limit.
bool SetSocketTimeouts(SocketHandle socket, std::uint32_t sendMilliseconds,
                       std::uint32_t receiveMilliseconds);
// Connects to the entry's address; false with errno in error. With a
// canceller, the wait for the peer also ends when the canceller is (or
// already was) raised: false with ECANCELED. With a timeout (milliseconds;
// 0: none), a peer that has not answered by then ends it with ETIMEDOUT.
[[nodiscard]] bool ConnectSocket(SocketHandle socket, const ResolvedAddress& entry,
                                 std::int32_t& error, SocketHandle canceller = InvalidSocket,
                                 std::uint32_t timeoutMilliseconds = 0);
// One send: the count sent, or -1 with errno in error.
[[nodiscard]] std::int64_t SendOnSocket(SocketHandle socket, const void* bytes, std::size_t length,
                                        std::int32_t& error);
// One receive: the count received, 0 when the peer closed, or -1 with errno
// in error.
[[nodiscard]] std::int64_t ReceiveFromSocket(SocketHandle socket, void* bytes, std::size_t length,
                                             std::int32_t& error);
// One receive of what the socket holds ready, without waiting: the count
// received (0 when nothing is ready), or -1 with errno in error. peerClosed
// is set when the peer has closed and nothing is left to receive.
[[nodiscard]] std::int64_t ReceiveReadyFromSocket(SocketHandle socket, void* bytes,
                                                  std::size_t length, bool& peerClosed,
                                                  std::int32_t& error);
// Bytes the socket holds ready to be received now, without waiting: the
// count (0 when none), or -1 with errno in error. peerClosed is set when the
// socket is readable with nothing to read (the peer has closed or the
// connection failed).
[[nodiscard]] std::int64_t PendingReceiveBytes(SocketHandle socket, bool& peerClosed,
                                               std::int32_t& error);
// Ends both directions: a thread blocked in a receive on the socket wakes
// (closing the handle alone does not wake it on Linux).
bool ShutdownSocket(SocketHandle socket);
// Releases the handle: 0, or errno.
[[nodiscard]] std::int32_t CloseSocket(SocketHandle socket);

}  // namespace mrth::os
