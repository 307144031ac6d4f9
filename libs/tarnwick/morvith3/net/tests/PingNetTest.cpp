// Pings over the host: one real ICMP echo to the loopback address where the
// kernel allows ICMP datagram sockets, and the stream's round trip through
// the process's ping manager.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "core/Event.h"
#include "platform/os/OsPing.h"
#include "tarnwick/morvith3/net/PingManager.h"
#include "tarnwick/morvith3/net/TcpStream.h"
#include "testsupport/LoopbackListener.h"

namespace mrth::tarnwick {
namespace {

using namespace std::chrono_literals;

PingAddress Loopback() {
    PingAddress address;
    address.bytes = {127, 0, 0, 1};
    return address;
}

// A refusal by the kernel depends on the host's settings and is no failure of the code, so those
// three error codes skip the test. The skip leaves the function, so the manager part runs only
// where a real echo works.
TEST(PingNetTest, RealEchoToLoopback) {
    std::int32_t error = 0;
    const std::int32_t rtt = os::SendIcmpEcho(PingAddress::V4, Loopback().bytes, 1000, error);
    if (error == EACCES || error == EPERM || error == EAFNOSUPPORT) {
        // Refused before anything was sent: the failure value.
        EXPECT_EQ(rtt, -1);
        GTEST_SKIP() << "the kernel refuses ICMP datagram sockets here (" << std::strerror(error)
                     << "; see net.ipv4.ping_group_range)";
    }
    EXPECT_EQ(error, 0);
    // 0 is a valid answer, as loopback can reply in under a millisecond; the upper bound is the
    // timeout that was passed in.
    EXPECT_GE(rtt, 0);
    EXPECT_LT(rtt, 1000);
    // Through the manager's own echo as well.
    auto manager = makePingManager();
    bool failed = true;
    std::int32_t managed = -1;
    // The first ask only queues the address. The result is read by the second ask, after the wait.
    EXPECT_FALSE(manager->getResult(Loopback(), failed, managed));
    ASSERT_TRUE(manager->waitForResult(Loopback(), 60s));
    ASSERT_TRUE(manager->getResult(Loopback(), failed, managed));
    EXPECT_FALSE(failed);
    EXPECT_GE(managed, 0);
    manager->stop();
}

// 7 is neither family. The call returns 0 with no error, unlike a refused socket, which gives -1
// and an error code.
TEST(PingNetTest, UnknownFamilyIsNotSent) {
    std::int32_t error = 0;
    EXPECT_EQ(os::SendIcmpEcho(7, Loopback().bytes, 10, error), 0);
    EXPECT_EQ(error, 0);
}

// Answers -2 for any address but loopback, so a peer address the stream passed on wrongly shows up
// as a value no test expects. The event is held by reference and set on destruction, possibly from
// a worker thread, so it must outlive the echo.
class FixedEcho final : public PingEcho {
public:
    FixedEcho(std::int32_t rtt, Event& gone) : m_rtt(rtt), m_gone(gone) {}
    ~FixedEcho() override { m_gone.Set(); }
    std::int32_t echo(const PingAddress& address, std::uint32_t) override {
        return PingAddress::same(address, Loopback()) ? m_rtt : -2;
    }

private:
    std::int32_t m_rtt;
    Event& m_gone;
};

// Runs once with a round trip of 9 and once with -1, the value of an unanswered ping, which the
// stream must report unchanged. Port 0 lets the system choose a free one, read back through
// Port().
TEST(PingNetTest, StreamFlushReportsThePeersRoundTrip) {
    std::string error;
    auto listener = mrth::test::LoopbackListener::Start(
        0, "PingPeer", "PingConn",
        [](int fd, std::uint32_t, int) {
            // Reads until the stream goes, so its sends never fail.
            char byte = 0;
            // recv gives 0 once the stream closes and a negative value on error; either ends the
            // handler.
            while (recv(fd, &byte, 1, 0) > 0) {
            }
        },
        error);
    ASSERT_NE(listener, nullptr) << error;
    const std::string peer = "127.0.0.1:" + std::to_string(listener->Port());

    for (const std::int32_t answer : {9, -1}) {
        SCOPED_TRACE(answer);
        Event gone;
        // Has to be set before connect, which is where the process's manager comes into being. The
        // lambda refers to this round's answer and gone, so it is replaced in the next round and
        // cleared after the loop.
        TcpStream::setPingManagerFactory(
            [&] { return PingManager::create(1000, std::make_shared<FixedEcho>(answer, gone)); });
        {
            TcpStream stream;
            ASSERT_TRUE(stream.connect(peer, 64, 64, -1, -1));
            EXPECT_EQ(stream.roundTripMs(), -1);
            // Declared after the stream, so this reference is dropped first and the stream's own
            // teardown is what ends the manager.
            const auto manager = TcpStream::processPingManager();
            ASSERT_NE(manager, nullptr);
            ASSERT_TRUE(manager->waitForResult(Loopback(), 60s));
            const std::uint8_t byte = 1;
            EXPECT_EQ(stream.write(&byte, 1), 1u);
            // The ping result is already there, yet roundTripMs changes only when a flush picks it
            // up. The second flush, with nothing new written, must keep the value.
            stream.flush();
            EXPECT_EQ(stream.roundTripMs(), answer);
            stream.flush();
            EXPECT_EQ(stream.roundTripMs(), answer);
        }
        // The stream that went stopped and dropped the process's manager.
        EXPECT_EQ(TcpStream::processPingManager(), nullptr);
        // A worker may still hold the echo after the stream has gone, and the echo refers to gone,
        // so the round must not end before it is destroyed.
        gone.Wait();
    }
    TcpStream::setPingManagerFactory({});
}

// As the program runs it: the host's echo for the stream's loopback peer.
TEST(PingNetTest, StreamRoundTripWithTheHostsEcho) {
    // Probes the host first, because the same refusal decides which round trip the stream can
    // report further down.
    std::int32_t error = 0;
    (void)os::SendIcmpEcho(PingAddress::V4, Loopback().bytes, 1000, error);
    const bool refused = error == EACCES || error == EPERM || error == EAFNOSUPPORT;

    std::string listenError;
    auto listener = mrth::test::LoopbackListener::Start(
        0, "PingPeer", "PingConn",
        [](int fd, std::uint32_t, int) {
            char byte = 0;
            while (recv(fd, &byte, 1, 0) > 0) {
            }
        },
        listenError);
    ASSERT_NE(listener, nullptr) << listenError;
    // An empty factory brings back the default manager with the host's echo.
    TcpStream::setPingManagerFactory({});
    TcpStream stream;
    ASSERT_TRUE(stream.connect("127.0.0.1:" + std::to_string(listener->Port()), 64, 64, -1, -1));
    const auto manager = TcpStream::processPingManager();
    ASSERT_NE(manager, nullptr);
    // Holds on a refusing host too: a failed ping is still a finished result, and it reads as -1
    // below.
    ASSERT_TRUE(manager->waitForResult(Loopback(), 60s));
    stream.flush();
    if (refused) {
        EXPECT_EQ(stream.roundTripMs(), -1);
    } else {
        EXPECT_GE(stream.roundTripMs(), 0);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
