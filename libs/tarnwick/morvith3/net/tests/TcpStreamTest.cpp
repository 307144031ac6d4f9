// The non-blocking stream over a loopback peer: small reads through a ring
// much smaller than the data mixed with large ones that bypass it, buffered
// writes, and the peer's close.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/net/TcpStream.h"
#include "testsupport/LoopbackListener.h"

namespace mrth::tarnwick {
namespace {

using namespace std::chrono_literals;

// The i / 256 term breaks the 256-byte period that i * 13 alone would have: byte 0 is 0 but byte
// 256 is 1. A lost or repeated block of 256 bytes therefore shows.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    return bytes;
}

TEST(TcpStreamTest, ReadsThroughASmallRingAndSeesThePeerClose) {
    const std::vector<std::uint8_t> sent = Pattern(20000);
    // Declared before the listener because its handler uses this and the pattern by reference.
    std::vector<std::uint8_t> echoed;
    std::string error;
    // The peer reads 4 bytes, then sends the pattern and closes.
    auto listener = mrth::test::LoopbackListener::Start(
        0, "StreamPeer", "StreamConn",
        [&](int fd, std::uint32_t, int) {
            std::uint8_t in[4];
            std::size_t got = 0;
            // TCP may deliver even four bytes in pieces, so they are collected until all are
            // there.
            while (got < sizeof in) {
                const ssize_t n = recv(fd, in + got, sizeof in - got, 0);
                if (n <= 0) return;
                got += static_cast<std::size_t>(n);
            }
            echoed.assign(in, in + sizeof in);
            std::size_t done = 0;
            while (done < sent.size()) {
                // With MSG_NOSIGNAL a send to a connection that has gone returns an error instead
                // of raising SIGPIPE, which would end the whole test program.
                const ssize_t n = send(fd, sent.data() + done, sent.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        },
        error);
    ASSERT_NE(listener, nullptr) << error;

    TcpStream stream;
    // The ring holds 97 bytes and the write buffer 4.
    ASSERT_TRUE(stream.connect("127.0.0.1:" + std::to_string(listener->Port()), 97, 4, -1, -1));
    EXPECT_EQ(stream.state(), TcpStream::Connected);
    const std::uint8_t hello[4] = {1, 2, 3, 4};
    // Three bytes fit in the four. Two more would make five, so that write takes none of them
    // rather than one, and the single byte after it fills the buffer exactly.
    EXPECT_EQ(stream.write(hello, 3), 3u);
    EXPECT_EQ(stream.write(hello + 3, 2), 0u);  // no room: nothing appended
    EXPECT_EQ(stream.write(hello + 3, 1), 1u);
    // The peer sends nothing until it has all four bytes, so the loop below depends on this flush.
    stream.flush();

    std::vector<std::uint8_t> received;
    // Far larger than the 97-byte ring, so a full-sized read cannot be served from the ring alone.
    // The small reads run from 1 to 13 bytes by the count so far: after 27 bytes, 27 % 13 = 1 and
    // the next asks for 2.
    std::uint8_t chunk[3000];
    // A read returns 0 when nothing has come yet. The deadline turns lost bytes into a failed
    // comparison instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int read = 0; received.size() < sent.size() && std::chrono::steady_clock::now() < deadline;
         ++read) {
        // Mostly header-sized reads, every fifth one large.
        const std::uint64_t want = read % 5 == 4 ? sizeof chunk : 1 + received.size() % 13;
        const std::uint64_t got = stream.read(chunk, want);
        received.insert(received.end(), chunk, chunk + got);
        if (got == 0) std::this_thread::sleep_for(100us);
    }
    EXPECT_EQ(received, sent);
    // The peer's handler writes echoed on its side, so it is looked at only after the listener has
    // been stopped.
    listener->Stop();
    EXPECT_EQ(echoed, std::vector<std::uint8_t>(hello, hello + 4));
    // The close is seen once nothing is left to read.
    EXPECT_EQ(stream.available(), 0u);
    EXPECT_EQ(stream.state(), TcpStream::Closed);
    EXPECT_EQ(stream.error().socketError, TcpStream::PeerClosed);
    // Even one byte, which the emptied buffer could hold, is not accepted once the stream is
    // closed.
    EXPECT_EQ(stream.write(hello, 1), 0u);
}

TEST(TcpStreamTest, RefusedConnectLeavesItClosed) {
    std::string error;
    // This listener only supplies a port number. The host text is built while it still exists, and
    // the reset before the connect leaves the port with nobody listening.
    auto listener = mrth::test::LoopbackListener::Start(0, "Gone", "GoneConn", [](int, std::uint32_t, int) {}, error);
    ASSERT_NE(listener, nullptr) << error;
    const std::string host = "127.0.0.1:" + std::to_string(listener->Port());
    listener.reset();
    TcpStream stream;
    EXPECT_FALSE(stream.connect(host, 64, 64, -1, -1));
    EXPECT_EQ(stream.state(), TcpStream::Closed);
    EXPECT_NE(stream.error().socketError, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
