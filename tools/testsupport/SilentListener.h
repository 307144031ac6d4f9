#pragma once
// An address on 127.0.0.1 that never answers a connect: a listener whose
// accept queue is full (one connection made and never accepted), so the
// system drops every further connection request and the connecting side
// waits, as for a host that is down.

#include <cstdint>
#include <memory>
#include <string>

namespace mrth::test {

class SilentListener {
public:
    // Null, with the reason in error, when the socket cannot be set up.
    static std::unique_ptr<SilentListener> Start(std::string& error);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // "127.0.0.1:<port>".
    std::string HostAndPort() const;

private:
    SilentListener(int listenFd, int fillerFd, std::uint16_t port)
        : m_listenFd(listenFd), m_fillerFd(fillerFd), m_port(port) {}

    int m_listenFd;
    int m_fillerFd;
    std::uint16_t m_port;
};

}  // namespace mrth::test
