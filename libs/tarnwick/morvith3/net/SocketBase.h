#pragma once
// A blocking TCP socket handle with what its connect learnt of the peer.
// Base of TcpSocket. No operation throws; failures come back as false with
// a SocketError.
//
// Threads: one thread reads while another may send; opening, closing and
// shutting down are for the owner to order against both (the socket has no
// lock of its own).

#include <cstdint>
#include <string>

#include "platform/os/OsSocket.h"
#include "tarnwick/morvith3/net/IpAddress.h"
#include "tarnwick/morvith3/net/SocketError.h"

namespace mrth::tarnwick {

class AddressList;

class SocketBase {
public:
    SocketBase() = default;
    ~SocketBase();
    SocketBase(const SocketBase&) = delete;
    SocketBase& operator=(const SocketBase&) = delete;

    // Tries each address of the list in order until one connects; each
    // failed attempt closes its socket first. Buffer sizes of -1 leave the
    // system's. Already open: AlreadyOpen and false. No entry connects:
    // false with the last attempt's error. A raised canceller (os
    // CreateConnectCanceller) ends the attempts at once with ECANCELED. An
    // address that has not answered within connectTimeoutMilliseconds (0:
    // no bound) fails with ETIMEDOUT and the next is tried.
    [[nodiscard]] bool connectAddresses(const AddressList& list, SocketError& error,
                                        std::int32_t receiveBufferBytes,
                                        std::int32_t sendBufferBytes,
                                        os::SocketHandle canceller = os::InvalidSocket,
                                        std::uint32_t connectTimeoutMilliseconds = 0);
    // Forgets the peer and releases the handle; true when a handle was
    // released without error.
    bool close();
    // Ends both directions without releasing the handle: a thread blocked
    // reading wakes. The owner closes once that thread is done with it.
    void shutdown();
    // Bounds each later send and receive (milliseconds, 0: none); one that
    // waits longer fails with EAGAIN. False when no socket is open or the
    // system refuses.
    bool setTimeouts(std::uint32_t sendMilliseconds, std::uint32_t receiveMilliseconds);

    [[nodiscard]] bool isOpen() const { return m_handle != os::InvalidSocket; }
    [[nodiscard]] os::SocketHandle handle() const { return m_handle; }
    [[nodiscard]] bool isConnected() const { return m_connected; }
    [[nodiscard]] const std::string& peerText() const { return m_peerText; }
    [[nodiscard]] const IpAddress& peerAddress() const { return m_peerAddress; }
    [[nodiscard]] std::uint16_t peerPort() const { return m_peerPort; }

protected:
    // The handle and the system's result of closing it (-1: none was open).
    std::int32_t closeHandle();

    os::SocketHandle m_handle = os::InvalidSocket;
    std::int32_t m_socketType = 0;
    std::int32_t m_protocol = 0;
    std::string m_peerText;
    IpAddress m_peerAddress;
    std::uint16_t m_peerPort = 0;
    std::string m_hostText;
    bool m_connected = false;
};

}  // namespace mrth::tarnwick
