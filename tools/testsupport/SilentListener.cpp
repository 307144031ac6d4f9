/*
 * Sets up a loopback port that listens but never accepts, its queue filled by a client of its own,
 * so that a further connection attempt is left waiting. Both sockets have to stay open for the
 * object's life: closing the listening one would turn waiting into refusal.
 */
#include "testsupport/SilentListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testsupport/Descriptors.h"

namespace mrth::test {

std::unique_ptr<SilentListener> SilentListener::Start(std::string& error) {
    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int fillerFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one at bind. Then getsockname writes it into
    // address, which the filler's connect needs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 0 queues one connection: the filler takes that place.
    const bool ready =
        listenFd >= 0 && fillerFd >= 0 &&
        bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listenFd, 0) == 0 &&
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        connect(fillerFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!ready) {
        // The reason is taken from errno before the closes, which may overwrite it.
        error = std::string("cannot set up a silent listener: ") + std::strerror(errno);
        CloseFd(listenFd);
        CloseFd(fillerFd);
        return nullptr;
    }
    return std::unique_ptr<SilentListener>(
        new SilentListener(listenFd, fillerFd, ntohs(address.sin_port)));
}

SilentListener::~SilentListener() {
    CloseFd(m_fillerFd);
    CloseFd(m_listenFd);
}

std::string SilentListener::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

}  // namespace mrth::test
