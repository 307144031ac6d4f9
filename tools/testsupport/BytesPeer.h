#pragma once
// A loopback peer without threads of its own that answers connections with
// set bytes, for fuzzing and testing readers of a stream in one thread: the
// caller pumps it beside the client. It sends the bytes whole, ends its
// sending side, and reads (and drops) what the client sends, so nothing it
// sent is lost to a reset.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mrth::test {

class BytesPeer {
public:
    // Null, with the reason in error, when it cannot listen on 127.0.0.1.
    static std::unique_ptr<BytesPeer> Start(std::string& error);
    ~BytesPeer();
    BytesPeer(const BytesPeer&) = delete;
    BytesPeer& operator=(const BytesPeer&) = delete;

    // "127.0.0.1:<port>".
    std::string HostAndPort() const;
    // The bytes of the connections accepted from now on.
    void SetReply(std::span<const std::uint8_t> bytes);
    // Accepts what is waiting, sends what the connections can take and drops
    // what they received. Never blocks.
    void Pump();
    // Closes every connection.
    void CloseAll();
    // Connections accepted since the last CloseAll.
    std::size_t ConnectionCount() const { return m_connections.size(); }

private:
    struct Connection {
        int fd = -1;
        std::size_t sent = 0;
        bool ended = false;  // sending side shut down
    };

    BytesPeer(int listenFd, std::uint16_t port) : m_listenFd(listenFd), m_port(port) {}

    const int m_listenFd;
    const std::uint16_t m_port;
    std::vector<std::uint8_t> m_reply;
    std::vector<Connection> m_connections;
};

}  // namespace mrth::test
