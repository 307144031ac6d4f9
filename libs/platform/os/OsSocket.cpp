/*
 * Wraps name lookup, TCP connects and stream transfer in calls that report failure through an
 * errno value instead of leaving it in errno. A lookup gives a list whose entries feed
 * OpenStreamSocket and ConnectSocket; the list must stay alive while its entries are used. A
 * connect can be given up from another thread through a canceller, an eventfd that is polled
 * beside the socket and stays raised until it is lowered. The transfer calls repeat themselves
 * after an interruption by a signal.
 */
#include "platform/os/OsSocket.h"
#include "platform/os/OsClock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace mrth::os {

namespace {

// ResolvedAddress is never defined: its pointers are getaddrinfo's entries.
const addrinfo& Info(const ResolvedAddress& entry) {
    return *reinterpret_cast<const addrinfo*>(&entry);
}

addrinfo* Lookup(const char* host, const char* service, int flags) {
    addrinfo hints{};
    hints.ai_flags = flags;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = 0;
    addrinfo* list = nullptr;
    // An empty service counts as none, which leaves the port in the results 0.
    const char* const port = service != nullptr && service[0] != '\0' ? service : nullptr;
    if (getaddrinfo(host, port, &hints, &list) != 0) return nullptr;
    return list;
}

bool IsNumericHost(const char* host) {
    // The IPv6 address is the larger of the two, so one scratch buffer serves both families.
    in6_addr scratch{};
    return inet_pton(AF_INET, host, &scratch) == 1 || inet_pton(AF_INET6, host, &scratch) == 1;
}

}  // namespace

ResolvedAddress* ResolveStreamAddresses(const char* host, const char* service) {
    // AI_ADDRCONFIG leaves out families the host has no address for, which can also refuse a
    // literal such as ::1 on an IPv4-only host. A literal needs no name query, so it is tried
    // again without the flag.
    addrinfo* list = Lookup(host, service, AI_ADDRCONFIG);
    if (list == nullptr && host != nullptr && IsNumericHost(host))
        list = Lookup(host, service, 0);
    return reinterpret_cast<ResolvedAddress*>(list);
}

// Takes the head that ResolveStreamAddresses returned and frees the whole chain; entries reached
// through NextResolvedAddress are dangling afterwards.
void FreeResolvedAddresses(ResolvedAddress* list) {
    if (list != nullptr) freeaddrinfo(reinterpret_cast<addrinfo*>(list));
}

const ResolvedAddress* NextResolvedAddress(const ResolvedAddress& entry) {
    return reinterpret_cast<const ResolvedAddress*>(Info(entry).ai_next);
}

ResolvedEndpoint DescribeResolvedAddress(const ResolvedAddress& entry) {
    const addrinfo& info = Info(entry);
    ResolvedEndpoint endpoint;
    endpoint.socketType = info.ai_socktype;
    endpoint.protocol = info.ai_protocol;
    // The length is checked before the copy, so that it stays within the entry's address. An entry
    // of another family keeps the endpoint's initial kind, bytes and port.
    if (info.ai_family == AF_INET && info.ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in address{};
        std::memcpy(&address, info.ai_addr, sizeof address);
        endpoint.kind = 0;
        std::memcpy(endpoint.bytes.data(), &address.sin_addr, 4);
        endpoint.port = ntohs(address.sin_port);
    } else if (info.ai_family == AF_INET6 && info.ai_addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address{};
        std::memcpy(&address, info.ai_addr, sizeof address);
        endpoint.kind = 1;
        std::memcpy(endpoint.bytes.data(), &address.sin6_addr, 16);
        endpoint.port = ntohs(address.sin6_port);
    }
    return endpoint;
}

std::string IpAddressText(std::int32_t kind, const std::array<std::uint8_t, 16>& bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    const int family = kind == 0 ? AF_INET : kind == 1 ? AF_INET6 : AF_UNSPEC;
    if (family == AF_UNSPEC || inet_ntop(family, bytes.data(), text, sizeof text) == nullptr)
        return {};
    return text;
}

SocketHandle OpenStreamSocket(const ResolvedAddress& entry, std::int32_t& error) {
    const addrinfo& info = Info(entry);
    // The handle is closed on exec, so that a program started later does not inherit the
    // connection.
    const int handle = socket(info.ai_family, info.ai_socktype | SOCK_CLOEXEC, info.ai_protocol);
    if (handle < 0) {
        error = errno;
        return InvalidSocket;
    }
    const int on = 1;
    // Turns off the gathering of small writes. The result is ignored because the socket works
    // without the option.
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return handle;
}

bool SetSocketBufferSizes(SocketHandle socket, std::int32_t receiveBytes, std::int32_t sendBytes) {
    bool ok = true;
    // A size of -1 leaves the system's own choice in place. A failed receive size does not keep
    // the send size from being tried; the result is true only if each requested size was accepted.
    if (receiveBytes != -1)
        ok = setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes) == 0;
    if (sendBytes != -1)
        ok = setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes) == 0 && ok;
    return ok;
}

SocketHandle CreateConnectCanceller() {
    // The counter starts at 0, which means lowered. Being non-blocking, neither raising nor
    // lowering can hang the caller.
    const int handle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return handle >= 0 ? handle : InvalidSocket;
}

void RaiseConnectCanceller(SocketHandle canceller) {
    if (canceller == InvalidSocket) return;
    const std::uint64_t one = 1;
    // A full counter is raised already.
    while (write(canceller, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void LowerConnectCanceller(SocketHandle canceller) {
    if (canceller == InvalidSocket) return;
    std::uint64_t count = 0;
    // Reading resets the counter; an empty one answers EAGAIN (non-blocking).
    while (read(canceller, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void CloseConnectCanceller(SocketHandle canceller) {
    if (canceller != InvalidSocket) close(canceller);
}

namespace {

bool IsRaised(SocketHandle canceller) {
    // A timeout of 0 makes this a look without waiting. The counter is not read, so the canceller
    // stays raised for later connects until LowerConnectCanceller.
    pollfd watched{canceller, POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

// The connect's result once the socket is writable.
bool ConnectResult(SocketHandle socket, std::int32_t& error) {
    // SO_ERROR holds the outcome of a connect that finished in the background: 0 for success, else
    // its errno. Reading it also clears it, so it can be asked for only once.
    int result = 0;
    socklen_t length = sizeof result;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &result, &length) != 0) result = errno;
    error = result;
    return result == 0;
}

// Waits for the connect's end, for the canceller, or until the deadline on
// the monotonic clock (0: none).
bool AwaitConnect(SocketHandle socket, SocketHandle canceller, std::uint64_t deadlineMilliseconds,
                  std::int32_t& error) {
    pollfd watched[2] = {{socket, POLLOUT, 0}, {canceller, POLLIN, 0}};
    const nfds_t count = canceller == InvalidSocket ? 1 : 2;
    for (;;) {
        int waitMilliseconds = -1;
        if (deadlineMilliseconds != 0) {
            // The time left is worked out anew each round, so signals do not extend the wait.
            const std::uint64_t now = MonotonicNanoseconds() / 1000000;
            if (now >= deadlineMilliseconds) {
                error = ETIMEDOUT;
                return false;
            }
            // poll takes an int, so a longer wait is done in pieces: of 3000000000 ms the first
            // poll covers 2147483647, returns 0, and the next round waits for the remaining
            // 852516353.
            waitMilliseconds = static_cast<int>(std::min<std::uint64_t>(
                deadlineMilliseconds - now, std::numeric_limits<int>::max()));
        }
        const int ready = poll(watched, count, waitMilliseconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // Looked at before the socket, so a cancel wins when both become ready together.
        if (count == 2 && (watched[1].revents & POLLIN) != 0) {
            error = ECANCELED;
            return false;
        }
        // Errors and hang-ups count as well as writability, since a refused connect also ends the
        // wait; SO_ERROR then tells which it was.
        if (watched[0].revents != 0) return ConnectResult(socket, error);
    }
}

}  // namespace

bool SetSocketTimeouts(SocketHandle socket, std::uint32_t sendMilliseconds,
                       std::uint32_t receiveMilliseconds) {
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. For the
    // kernel a zero interval means no timeout, so 0 lets the socket block without limit.
    const auto interval = [](std::uint32_t milliseconds) {
        timeval value{};
        value.tv_sec = static_cast<time_t>(milliseconds / 1000);
        value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
        return value;
    };
    const timeval send = interval(sendMilliseconds);
    const timeval receive = interval(receiveMilliseconds);
    // Kept aside so that the receive timeout is set even when this one fails.
    const bool sendSet = setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0;
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0 && sendSet;
}

bool ConnectSocket(SocketHandle socket, const ResolvedAddress& entry, std::int32_t& error,
                   SocketHandle canceller, std::uint32_t timeoutMilliseconds) {
    const addrinfo& info = Info(entry);
    // 0 is reserved for no deadline, the meaning AwaitConnect gives it.
    const std::uint64_t deadline =
        timeoutMilliseconds == 0 ? 0 : MonotonicNanoseconds() / 1000000 + timeoutMilliseconds;
    // With nothing to watch besides the socket, a plain blocking connect does, and the socket's
    // flags stay untouched.
    if (canceller == InvalidSocket && deadline == 0) {
        if (connect(socket, info.ai_addr, info.ai_addrlen) == 0) return true;
        if (errno != EINTR) {
            error = errno;
            return false;
        }
        // An interrupted connect goes on in the background: wait for its end.
        return AwaitConnect(socket, InvalidSocket, 0, error);
    }
    // Asked before the connect starts, because one that succeeds at once would not reach the wait
    // where the canceller is watched.
    if (canceller != InvalidSocket && IsRaised(canceller)) {
        error = ECANCELED;
        return false;
    }
    // Without blocking, so that the wait can watch the canceller and the
    // clock too; the socket blocks again afterwards.
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = errno;
        return false;
    }
    bool connected = connect(socket, info.ai_addr, info.ai_addrlen) == 0;
    if (!connected) {
        // EINPROGRESS is the normal answer of a non-blocking connect; its real result comes from
        // the wait.
        if (errno == EINPROGRESS || errno == EINTR) {
            connected = AwaitConnect(socket, canceller, deadline, error);
        } else {
            error = errno;
        }
    }
    // The old flags go back after a failure too. If that fails as well, the connect's own error is
    // kept, as it came first.
    if (fcntl(socket, F_SETFL, flags) != 0 && connected) {
        error = errno;
        return false;
    }
    return connected;
}

std::int64_t SendOnSocket(SocketHandle socket, const void* bytes, std::size_t length,
                          std::int32_t& error) {
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would end the process. Fewer bytes than length may be taken; the caller sends the rest.
        const ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent >= 0) return sent;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::int64_t ReceiveFromSocket(SocketHandle socket, void* bytes, std::size_t length,
                               std::int32_t& error) {
    for (;;) {
        // For a nonzero length, 0 means the peer has ended the stream. A timeout set by
        // SetSocketTimeouts comes back as -1 with EAGAIN.
        const ssize_t received = recv(socket, bytes, length, 0);
        if (received >= 0) return received;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::int64_t ReceiveReadyFromSocket(SocketHandle socket, void* bytes, std::size_t length,
                                    bool& peerClosed, std::int32_t& error) {
    peerClosed = false;
    for (;;) {
        const ssize_t received = recv(socket, bytes, length, MSG_DONTWAIT);
        if (received > 0) return received;
        if (received == 0) {
            // A request for 0 bytes also receives 0, which says nothing about the peer, so only a
            // nonzero length can report the end.
            peerClosed = length != 0;
            return 0;
        }
        // Nothing has arrived yet: 0 with peerClosed false, which callers must tell apart from the
        // end of the stream.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::int64_t PendingReceiveBytes(SocketHandle socket, bool& peerClosed, std::int32_t& error) {
    peerClosed = false;
    // Bytes queued answer it in one call; only an empty queue needs the
    // poll that tells a quiet peer from one that has gone.
    int count = 0;
    if (ioctl(socket, FIONREAD, &count) != 0) {
        error = errno;
        return -1;
    }
    if (count > 0) return count;
    pollfd watched{socket, POLLIN, 0};
    int ready;
    do {
        ready = poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        error = errno;
        return -1;
    }
    if (ready == 0) return 0;
    // Bytes may have arrived between the first count and the poll; without a second count they
    // would be taken for the end of the stream.
    if (ioctl(socket, FIONREAD, &count) != 0) {
        error = errno;
        return -1;
    }
    if (count > 0) return count;
    // Readable with nothing queued: end of stream or an error on the socket.
    if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) peerClosed = true;
    return 0;
}

bool ShutdownSocket(SocketHandle socket) {
    // Ends both directions but keeps the handle, which still has to go to CloseSocket. A thread
    // blocked in a receive on the socket wakes up.
    return shutdown(socket, SHUT_RDWR) == 0;
}

std::int32_t CloseSocket(SocketHandle socket) {
    // Linux releases the handle even when close reports EINTR: never retry.
    return close(socket) == 0 ? 0 : errno;
}

}  // namespace mrth::os
