/*
 * Runs TcpSocket and AddressList against real loopback connections. A test connects to a listening
 * socket, takes the other end as a plain handle from accept and plays the peer on it with system
 * calls. The kernel completes a connect from the listen backlog, so one thread can connect first
 * and accept afterwards. Second threads appear only where a call has to block while something else
 * happens: a read ended by shutdown, and a long send broken up by signals. Handles from accept
 * belong to the test, which closes them itself.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/net/AddressList.h"
#include "tarnwick/morvith3/net/TcpSocket.h"

namespace mrth::tarnwick {
namespace {

// A listening socket on 127.0.0.1 with a port the system picks.
class Listener {
public:
    // The port stays 0 for bind, which makes the system pick a free one, and getsockname then
    // reads it back into the same address. A failure is recorded without ending the test, because
    // gtest's ASSERT macros cannot be used in a constructor.
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_fd, 4) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen: " << errno;
        }
        // The address holds the port in network byte order.
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { close(m_fd); }

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::uint16_t port() const { return m_port; }
    // The next connection's handle.
    int accept() const { return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// A port nothing listens on: a listener's, after it has gone.
std::uint16_t ClosedPort() {
    // The temporary listener closes at the end of this statement, after its port has been copied
    // out. Connects are refused as long as nobody else takes the port.
    return Listener().port();
}

TEST(TcpSocket, ConnectOutcomes) {
    struct Case {
        const char* name;
        std::string host;
        bool connected;
        std::int32_t ownCode;
        std::int32_t socketError;
    };
    Listener listener;
    // A host without a port still resolves, so the last case fails at the connect and carries the
    // system's code, while the unresolved name carries the socket's own code and no system one.
    const Case cases[] = {
        {"host and port", listener.address(), true, 0, 0},
        {"a name that does not resolve", "nohost.invalid:80", false, SocketError::UnresolvedHost, 0},
        {"nothing listens", "127.0.0.1:" + std::to_string(ClosedPort()), false, 0, ECONNREFUSED},
        {"no port", "127.0.0.1", false, 0, ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpSocket socket(64);
        // Starts with values no case expects, so a connect that leaves either field untouched is
        // noticed, on success too.
        SocketError error{7, 7};
        EXPECT_EQ(socket.connect(c.host, error), c.connected);
        EXPECT_EQ(error.ownCode, c.ownCode);
        EXPECT_EQ(error.socketError, c.socketError);
        EXPECT_EQ(socket.isOpen(), c.connected) << "a failed connect leaves no socket";
        if (c.connected) {
            EXPECT_EQ(socket.peerText(), "127.0.0.1");
            EXPECT_EQ(socket.peerPort(), listener.port());
            EXPECT_EQ(socket.peerAddress().kind, IpAddress::V4);
            // The refused second connect must leave the open connection alone: the close below
            // still finds it.
            EXPECT_FALSE(socket.connect(c.host, error)) << "already open";
            EXPECT_EQ(error.socketError, SocketError::AlreadyOpen);
            EXPECT_EQ(socket.close(), 0);
            EXPECT_EQ(socket.peerText(), "");
        }
        // Reached with nothing open on both paths: the connected case was closed just above, the
        // others never opened.
        EXPECT_EQ(socket.close(), -1) << "nothing open";
    }
}

TEST(TcpSocket, ReadsThroughItsBufferAndReportsAPeerThatClosed) {
    Listener listener;
    TcpSocket socket(3);  // smaller than the reads: each refills several times
    SocketError error;
    std::uint8_t byte = 0;
    EXPECT_FALSE(socket.read(&byte, 1, error)) << "not connected";
    EXPECT_TRUE(socket.send(nullptr, 0, error)) << "nothing to send needs no socket";
    ASSERT_TRUE(socket.connect(listener.address(), error));
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);

    const std::vector<std::uint8_t> sent{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_EQ(write(peer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // Peeking takes nothing from the stream, so the read of 7 below starts again at 1.
    EXPECT_TRUE(socket.peekByte(byte, error));
    EXPECT_EQ(byte, 1);
    std::vector<std::uint8_t> got(7);
    ASSERT_TRUE(socket.read(got.data(), got.size(), error));
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    const std::uint8_t request[4] = {0, 1, 2, 3};
    EXPECT_TRUE(socket.send(request, 4, error));
    std::uint8_t echoed[4] = {};
    ASSERT_EQ(read(peer, echoed, 4), 4);
    EXPECT_EQ(echoed[3], 3);

    // 4 bytes left, then the peer closes: a read of 10 fails with no code.
    close(peer);
    // Bytes 8 to 11 arrive and fill the first four places before the end is met. A failed read can
    // therefore leave part of its data in the caller's array, and both codes at 0 tell an orderly
    // close from an error.
    std::uint8_t ten[10] = {};
    EXPECT_FALSE(socket.read(ten, 10, error));
    EXPECT_EQ(error.ownCode, 0);
    EXPECT_EQ(error.socketError, 0);
    EXPECT_EQ(ten[0], 8);
    EXPECT_EQ(ten[3], 11);
}

TEST(TcpSocket, ShutdownWakesABlockedRead) {
    Listener listener;
    TcpSocket socket(64);
    SocketError error;
    ASSERT_TRUE(socket.connect(listener.address(), error));
    const int peer = listener.accept();
    std::thread reader([&] {
        std::uint8_t byte = 0;
        SocketError readError;
        EXPECT_FALSE(socket.read(&byte, 1, readError));
    });
    // Whether the reader is already blocked or not, the read ends.
    socket.shutdown();
    // The join has to come before the close. Shutdown ends the read but keeps the handle, so its
    // number cannot be given to another socket while the reader may still be using it.
    reader.join();
    EXPECT_TRUE(socket.isOpen()) << "closed only by its owner";
    EXPECT_EQ(socket.close(), 0);
    close(peer);
}

TEST(AddressList, SplitsHostAndPortAtTheFirstColon) {
    // One list is used throughout: each resolve replaces the earlier result, and a failed one
    // leaves the list empty instead of keeping old addresses.
    AddressList list;
    list.resolve("127.0.0.1:8080");
    ASSERT_FALSE(list.empty());
    list.resolve("nohost.invalid");
    EXPECT_TRUE(list.empty());
    list.resolve("localhost");
    EXPECT_FALSE(list.empty()) << "no port: resolved with none";
}

TEST(AddressList, SplitsBracketedHostsAtTheirBracket) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
    };
    // In "::1" the first colon is at index 0, so the host is empty and the port is everything
    // after that colon, ":1". This is why an IPv6 host has to be written in brackets.
    const Case cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", "8080"},
        {"[::1]:40001", "::1", "40001"},
        {"[::1]", "::1", ""},
        {"[fe80::1%lo]:40002", "fe80::1%lo", "40002"},
        {"[::1]40001", "::1", ""},  // no ':' after the bracket: no port
        {"::1", "", ":1"},          // without brackets: split at the first ':'
        {"[::1", "[", ":1"},        // no closing bracket: as without
        {"host", "host", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        std::string port;
        AddressList::splitHostAndPort(c.text, host, port);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

TEST(TcpSocket, ConnectsToABracketedIPv6Host) {
    const int listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The skip below returns from the test at once, so the handle is released first.
        if (listener >= 0) close(listener);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    // From here on this name hides the system's socket call, so the listener's handle has to be
    // made above.
    TcpSocket socket(64);
    SocketError error;
    ASSERT_TRUE(socket.connect("[::1]:" + std::to_string(ntohs(address.sin6_port)), error))
        << error.socketError;
    EXPECT_EQ(socket.peerAddress().kind, IpAddress::V6);
    EXPECT_EQ(socket.peerText(), "::1");
    EXPECT_EQ(socket.peerPort(), ntohs(address.sin6_port));
    EXPECT_EQ(socket.close(), 0);
    close(listener);
}

// Sends come back short when a signal interrupts them after some bytes went
// (as a send time-out does): the rest must follow.
TEST(TcpSocket, SendsEveryByteWhenSendsComeBackShort) {
    struct sigaction interrupt {};
    // The handler does nothing but must exist: by default SIGUSR2 would end the process, and an
    // ignored signal would interrupt no send.
    interrupt.sa_handler = [](int) {};
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no restart: an interrupted send returns what it sent
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR2, &interrupt, &previous), 0);

    Listener listener;
    TcpSocket socket(64);
    SocketError error;
    ASSERT_TRUE(socket.connect(listener.address(), error));
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    // A small buffer against 1 MiB of data keeps the sender waiting for room, which is where a
    // signal can catch it with part of its bytes gone.
    ASSERT_TRUE(os::SetSocketBufferSizes(socket.handle(), -1, 4096));

    std::vector<std::uint8_t> sent(1 << 20);
    // The values repeat only every 256 bytes, so a lost or doubled piece of most lengths shifts
    // the pattern.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
    std::atomic<bool> done{false};
    // A plain bool is enough: the sender writes it before it ends, and it is read only after the
    // join.
    bool delivered = false;
    std::thread sender([&] {
        SocketError sendError;
        delivered = socket.send(sent.data(), sent.size(), sendError);
        // Set before the shutdown, so the signals stop once the send is over. The shutdown then
        // ends the peer's stream; if send gave up early, the receive loop would otherwise wait for
        // ever for the missing bytes.
        done.store(true);
        // The peer's reads end here, whatever was sent.
        os::ShutdownSocket(socket.handle());
    });
    std::vector<std::uint8_t> received;
    std::uint8_t chunk[8192];
    while (received.size() < sent.size()) {
        // Interrupts the sender, most often while it waits for room.
        if (!done.load()) pthread_kill(sender.native_handle(), SIGUSR2);
        const ssize_t count = recv(peer, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        received.insert(received.end(), chunk, chunk + count);
    }
    sender.join();
    // Restored only after the join, since a signal still on its way to the sender would otherwise
    // meet the previous action.
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_TRUE(delivered);
    // Compared as a bool so that a failure prints the two sizes and not a million bytes.
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
    close(peer);
}

}  // namespace
}  // namespace mrth::tarnwick
