/*
 * Opens, bounds and releases one system socket handle. connectAddresses walks a resolved list, and
 * the first address that answers leaves its handle and peer details in the members. closeHandle
 * releases the handle, and the destructor reaches it through close. An invalid handle stands for
 * closed, so closing twice or shutting down a closed socket makes no system call.
 */
#include "tarnwick/morvith3/net/SocketBase.h"

#include <cerrno>

#include "tarnwick/morvith3/net/AddressList.h"

namespace mrth::tarnwick {

SocketBase::~SocketBase() {
    close();
}

bool SocketBase::connectAddresses(const AddressList& list, SocketError& error,
                                  std::int32_t receiveBufferBytes, std::int32_t sendBufferBytes,
                                  os::SocketHandle canceller,
                                  std::uint32_t connectTimeoutMilliseconds) {
    if (isOpen()) {
        error.socketError = SocketError::AlreadyOpen;
        error.ownCode = 0;
        return false;
    }
    for (const os::ResolvedAddress* entry = list.first(); entry != nullptr;
         entry = os::NextResolvedAddress(*entry)) {
        // Cleared for each attempt, so the error left after the loop is the last address's; an
        // empty list leaves the caller's error as it was.
        error.clear();
        m_connected = false;
        m_handle = os::OpenStreamSocket(*entry, error.socketError);
        // Failing to create a socket ends the whole connect; only a failed connection attempt
        // moves on to the next address.
        if (m_handle == os::InvalidSocket) return false;
        os::SetSocketBufferSizes(m_handle, receiveBufferBytes, sendBufferBytes);
        if (os::ConnectSocket(m_handle, *entry, error.socketError, canceller,
                              connectTimeoutMilliseconds)) {
            const os::ResolvedEndpoint endpoint = os::DescribeResolvedAddress(*entry);
            m_socketType = endpoint.socketType;
            m_protocol = endpoint.protocol;
            m_peerAddress.kind = endpoint.kind;
            m_peerAddress.bytes = endpoint.bytes;
            m_peerPort = endpoint.port;
            m_peerText = m_peerAddress.toString();
            m_connected = true;
            return true;
        }
        close();
        if (error.socketError == ECANCELED) return false;
    }
    return false;
}

std::int32_t SocketBase::closeHandle() {
    m_peerText.clear();
    m_peerPort = 0;
    m_connected = false;
    if (m_handle == os::InvalidSocket) return -1;
    const os::SocketHandle handle = m_handle;
    // Invalidated before the system call, so a close that reports an error still leaves the object
    // closed and the same handle is not closed twice.
    m_handle = os::InvalidSocket;
    return os::CloseSocket(handle);
}

bool SocketBase::close() {
    return closeHandle() == 0;
}

void SocketBase::shutdown() {
    if (m_handle != os::InvalidSocket) os::ShutdownSocket(m_handle);
}

bool SocketBase::setTimeouts(std::uint32_t sendMilliseconds, std::uint32_t receiveMilliseconds) {
    return m_handle != os::InvalidSocket &&
           os::SetSocketTimeouts(m_handle, sendMilliseconds, receiveMilliseconds);
}

}  // namespace mrth::tarnwick
