// The TCP group stream against the local server's stream mode: slicing,
// the two lists, protocol errors, the idle rule and resending after a new
// connection.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "dornserver/DornTestServer.h"
#include "tarnwick/morvith3/cache/DornStream.h"
#include "tarnwick/morvith3/net/TcpStream.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

using test::DornServerFaults;
using test::DornTestServer;
using namespace std::chrono_literals;

struct Completed {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    std::vector<std::uint8_t> response;
    std::vector<std::uint8_t> payload;
    bool urgent = false;
};

class DornStreamTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }

    void StartServer() {
        m_server.reset();  // its connections end first
        DornTestServer::Options options;
        options.mode = DornTestServer::Mode::Stream;
        std::string error;
        m_server = DornTestServer::Start(options, error);
        ASSERT_NE(m_server, nullptr) << error;
    }

    // A connection past the handshake (the server's status and the hello),
    // as the worker task hands it over.
    std::shared_ptr<TcpStream> Connect() {
        auto socket = std::make_shared<TcpStream>();
        EXPECT_TRUE(socket->connect(m_server->HostAndPort(), 1 << 20, 10240, -1, -1));
        std::uint8_t status = 0xFF;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (socket->read(&status, 1) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(status, 0);
        const std::uint8_t hello[9] = {6, 0, 0, 5, 0, 0, 3, 0x9F, 3};
        EXPECT_EQ(socket->write(hello, sizeof hello), sizeof hello);
        socket->flush();
        return socket;
    }

    DornResponseCallable Collect() {
        return [this](std::int32_t archive, std::int32_t group, const std::shared_ptr<Buffer>& response,
                      const std::vector<std::uint8_t>& payload, bool urgent) {
            m_completed.push_back({archive, group,
                                   std::vector<std::uint8_t>(response->data(),
                                                             response->data() + response->capacity()),
                                   payload, urgent});
        };
    }

    // Pumps until done says so or the pump fails; the pump's last answer.
    template <class Done>
    bool PumpUntil(DornStream& stream, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!stream.pump()) return false;
            if (done()) return true;
            std::this_thread::sleep_for(200us);
        }
        ADD_FAILURE() << "timed out";
        return false;
    }

    test::FakeClock m_clock;
    std::unique_ptr<DornTestServer> m_server;
    std::vector<Completed> m_completed;
};

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// 250,000 bytes (a plain container of 249,993 and the version) come in three
// slices: 102,390 data bytes after both headers, 102,395, then the rest.
TEST_F(DornStreamTest, ReassemblesASlicedResponse) {
    const std::vector<std::uint8_t> container =
        test::BuildContainer(test::Compression::None, Pattern(249993));
    ASSERT_EQ(container.size() + 2, 250000u);
    m_server->AddGroup(5, 4000, container);
    m_server->AddGroup(5, 4001, test::BuildContainer(test::Compression::None, Pattern(10)));
    DornStream stream(m_clock);
    stream.attach(Connect());
    ASSERT_TRUE(stream.enqueue(5, 4000, 2, true, Collect(), {1, 2}, 3));
    ASSERT_TRUE(stream.enqueue(5, 4001, 2, false, Collect(), {}, 0));
    ASSERT_TRUE(PumpUntil(stream, [&] { return m_completed.size() == 2; }));
    std::vector<std::uint8_t> expected = container;
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(m_completed[0].archive, 5);
    EXPECT_EQ(m_completed[0].group, 4000);
    EXPECT_TRUE(m_completed[0].urgent);
    EXPECT_EQ(m_completed[0].payload, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(m_completed[0].response, expected);
    // The prefetch response names its request with bit 31 of the group.
    EXPECT_EQ(m_completed[1].group, 4001);
    EXPECT_FALSE(m_completed[1].urgent);
    EXPECT_EQ(stream.urgentCount() + stream.prefetchCount(), 0u);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].urgent);
    EXPECT_EQ(requests[0].priority, 3);
    EXPECT_FALSE(requests[1].urgent);
    // The status byte, three slices of the first response, one of the second.
    // The server counts a slice after its send returns, which may be after
    // the stream has read it.
    const std::uint64_t sent = 1 + 250000u + 3 * 5 + 17 + 5;
    EXPECT_TRUE(PumpUntil(stream, [&] { return m_server->BytesSent() >= sent; }));
    EXPECT_EQ(m_server->BytesSent(), sent);
}

// What the stream cannot place ends the connection; the request stays.
TEST_F(DornStreamTest, ProtocolErrorsCloseTheConnection) {
    struct Case {
        const char* name;
        DornServerFaults faults;
        std::uint32_t maxResponseBytes = 1u << 20;
    };
    std::vector<Case> cases(4);
    cases[0].name = "a slice for no request";
    cases[0].faults.unrequested = std::make_pair(5, 9999);
    cases[1].name = "container type above 3";
    cases[1].faults.announcedType = 4;
    cases[2].name = "length with bit 31";
    cases[2].faults.announcedLength = 0x80000010u;
    cases[3].name = "longer than the response cap";
    cases[3].maxResponseBytes = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A server of its own: a fault is never spent by the last case's
        // connection.
        StartServer();
        m_server->AddGroup(5, 1, test::BuildContainer(test::Compression::None, Pattern(200)));
        m_completed.clear();
        m_server->SetFaults(test.faults);
        DornNetSettings limits;
        limits.maxResponseBytes = test.maxResponseBytes;
        DornStream stream(m_clock, limits);
        stream.attach(Connect());
        ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 0));
        EXPECT_FALSE(PumpUntil(stream, [] { return false; }));
        EXPECT_FALSE(stream.hasSocket());
        EXPECT_TRUE(m_completed.empty());
        EXPECT_EQ(stream.urgentCount(), 1u);  // kept for the next connection
    }
}

TEST_F(DornStreamTest, IdleConnectionClosesAfterThirtySeconds) {
    DornServerFaults faults;
    faults.stall = true;
    m_server->SetFaults(faults);
    // Without the tighter bounds on owed answers, the idle rule still ends it.
    DornNetSettings unbounded;
    unbounded.stalledResponseMilliseconds = 0;
    unbounded.responseDeadlineFloorMilliseconds = 0;
    DornStream stream(m_clock, unbounded);
    stream.attach(Connect());
    ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 0));
    EXPECT_TRUE(stream.pump());
    m_clock.AdvanceMilliseconds(30000);
    EXPECT_TRUE(stream.pump());
    EXPECT_TRUE(stream.hasSocket());
    m_clock.AdvanceMilliseconds(1);
    EXPECT_FALSE(stream.pump());
    EXPECT_FALSE(stream.hasSocket());
    // With nothing queued a closed stream is no failure.
    DornStream empty(m_clock);
    empty.attach(Connect());
    m_clock.AdvanceMilliseconds(30001);
    EXPECT_TRUE(empty.pump());
    EXPECT_FALSE(empty.hasSocket());
}

// While sent requests wait, silence for the stall limit ends the
// connection, counted from the send when the stream owed nothing before;
// the requests stay and the next connection answers them.
TEST_F(DornStreamTest, SilenceWhileRequestsWaitEndsTheConnection) {
    m_server->AddGroup(5, 1, test::BuildContainer(test::Compression::None, Pattern(30)));
    DornServerFaults faults;
    faults.silentConnections = 2;
    m_server->SetFaults(faults);
    for (const std::int64_t quietFirst : {0, 20000}) {
        SCOPED_TRACE(quietFirst);
        m_completed.clear();
        DornStream stream(m_clock);
        stream.attach(Connect());
        // Nothing owed: quiet is no fault until the idle rule.
        m_clock.AdvanceMilliseconds(quietFirst);
        EXPECT_TRUE(stream.pump());
        EXPECT_TRUE(stream.hasSocket());
        ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 0));
        EXPECT_TRUE(stream.pump());  // sent
        m_clock.AdvanceMilliseconds(5000);
        EXPECT_TRUE(stream.pump());
        EXPECT_TRUE(stream.hasSocket());
        m_clock.AdvanceMilliseconds(1);
        EXPECT_FALSE(stream.pump());
        EXPECT_FALSE(stream.hasSocket());
        EXPECT_EQ(stream.urgentCount(), 1u);
        if (quietFirst == 0) continue;
        stream.attach(Connect());  // the third connection answers
        ASSERT_TRUE(PumpUntil(stream, [&] { return m_completed.size() == 1; }));
        EXPECT_EQ(m_completed[0].group, 1);
    }
}

// An answer that came while the task was busy elsewhere is no silence.
TEST_F(DornStreamTest, AnAnswerWaitingUnreadIsNoSilence) {
    m_server->AddGroup(5, 1, test::BuildContainer(test::Compression::None, Pattern(30)));
    DornStream stream(m_clock);
    stream.attach(Connect());
    ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 0));
    EXPECT_TRUE(stream.pump());  // sent
    // The status byte, the slice header, the container and the version.
    const std::uint64_t answered = 1 + 5 + 35 + 2;
    for (int i = 0; i < 10000 && m_server->BytesSent() < answered; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(m_server->BytesSent(), answered);
    m_clock.AdvanceMilliseconds(6000);
    EXPECT_TRUE(stream.pump());
    EXPECT_EQ(m_completed.size(), 1u);
}

// A response that keeps coming, a byte at a time, is given up at its
// deadline from its first slice; the next connection answers it whole.
TEST_F(DornStreamTest, ADrippingResponseEndsAtItsDeadline) {
    const std::vector<std::uint8_t> container =
        test::BuildContainer(test::Compression::None, Pattern(3000));
    m_server->AddGroup(5, 1, container);
    DornServerFaults faults;
    faults.dripConnections = 1;
    faults.dripMilliseconds = 1;
    m_server->SetFaults(faults);
    DornNetSettings limits;
    limits.stalledResponseMilliseconds = 60000;  // each byte is progress
    limits.responseDeadlineFloorMilliseconds = 10000;
    DornStream stream(m_clock, limits);
    stream.attach(Connect());
    ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 0));
    // A tenth of a second a pump, while bytes drip in real milliseconds.
    const auto bound = std::chrono::steady_clock::now() + 20s;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < bound) {
        open = stream.pump();
        m_clock.AdvanceMilliseconds(100);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(open);
    EXPECT_TRUE(m_completed.empty());
    EXPECT_EQ(stream.urgentCount(), 1u);
    EXPECT_LT(m_server->BytesSent(), container.size()) << "given up while it dripped";
    stream.attach(Connect());
    ASSERT_TRUE(PumpUntil(stream, [&] { return m_completed.size() == 1; }));
    std::vector<std::uint8_t> expected = container;
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(m_completed[0].response, expected);
}

// The deadline follows the size a response announces: on the set clock a
// dripping response of 400 bytes ends soon after the floor, one of 3000
// bytes at 1000 bytes a second lives three seconds longer. (The real drip,
// a byte a millisecond, brings few bytes while the set clock runs ahead.)
TEST_F(DornStreamTest, ADripEndsAtTheDeadlineOfTheSizeItAnnounces) {
    DornNetSettings limits;
    limits.stalledResponseMilliseconds = 60000;
    limits.responseDeadlineFloorMilliseconds = 1000;
    limits.responseBytesPerSecond = 1000;
    struct Case {
        std::size_t bytes;
        std::int64_t openAt;  // ms after the first slice: still coming
        std::int64_t endedBy;
    };
    const Case cases[] = {
        {400, 900, 2200},
        {3000, 3500, 8000},
    };
    std::int32_t group = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        m_server->AddGroup(5, group,
                           test::BuildContainer(test::Compression::None, Pattern(c.bytes)));
        DornServerFaults faults;
        faults.dripConnections = 1;
        faults.dripMilliseconds = 1;
        m_server->SetFaults(faults);
        m_completed.clear();
        DornStream stream(m_clock, limits);
        stream.attach(Connect());
        ASSERT_TRUE(stream.enqueue(5, group, 2, true, Collect(), {}, 0));
        EXPECT_TRUE(stream.pump());  // sent
        // A tenth of a second of the drip on the set clock's one moment: the
        // response has begun and announced its size, far from complete.
        const auto begun = std::chrono::steady_clock::now() + 100ms;
        while (std::chrono::steady_clock::now() < begun) {
            EXPECT_TRUE(stream.pump());
            std::this_thread::sleep_for(1ms);
        }
        const std::int64_t start = static_cast<std::int64_t>(m_clock.NowNanoseconds() / 1'000'000);
        std::int64_t elapsed = 0;
        bool open = true;
        while (open && elapsed < c.endedBy) {
            m_clock.AdvanceMilliseconds(100);
            elapsed = static_cast<std::int64_t>(m_clock.NowNanoseconds() / 1'000'000) - start;
            open = stream.pump();
            if (elapsed <= c.openAt) {
                EXPECT_TRUE(open) << elapsed;
            }
        }
        EXPECT_FALSE(open) << "still coming at " << elapsed << " ms";
        EXPECT_TRUE(m_completed.empty());
        EXPECT_EQ(stream.urgentCount(), 1u);
        ++group;
    }
}

// Requests sent on a connection that ended go out again on the next one.
TEST_F(DornStreamTest, ResendsQueuedRequestsOnANewConnection) {
    m_server->AddGroup(5, 1, test::BuildContainer(test::Compression::None, Pattern(30)));
    m_server->AddGroup(6, 2, test::BuildContainer(test::Compression::None, Pattern(40)));
    DornServerFaults faults;
    faults.stall = true;
    m_server->SetFaults(faults);
    DornStream stream(m_clock);
    stream.attach(Connect());
    ASSERT_TRUE(stream.enqueue(5, 1, 2, true, Collect(), {}, 1));
    ASSERT_TRUE(stream.enqueue(6, 2, 2, false, Collect(), {}, 2));
    EXPECT_TRUE(stream.pump());
    ASSERT_EQ(m_server->WaitForRequests(2, 10s).size(), 2u);
    // Sent requests are kept as they are by a repeated enqueue.
    EXPECT_TRUE(stream.enqueue(6, 2, 2, false, Collect(), {}, 2));
    EXPECT_EQ(stream.prefetchCount(), 1u);

    m_server->SetFaults({});
    m_server->DropConnections();
    stream.attach(Connect());
    ASSERT_TRUE(PumpUntil(stream, [&] { return m_completed.size() == 2; }));
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].connection, requests[0].connection + 1);
    EXPECT_EQ(requests[3].connection, requests[0].connection + 1);
}

TEST_F(DornStreamTest, EnqueueRules) {
    DornStream stream(m_clock);
    // Groups must fit the key beside the archive byte.
    EXPECT_FALSE(stream.enqueue(5, 1 << 23, 2, true, Collect(), {}, 0));
    EXPECT_TRUE(stream.enqueue(5, (1 << 23) - 1, 2, true, Collect(), {}, 0));
    EXPECT_FALSE(stream.enqueue(256, 1, 2, true, Collect(), {}, 0));
    // An unsent urgent request gives way to one of a lower priority value
    // only; a prefetch request for a key queued urgent adds nothing.
    EXPECT_TRUE(stream.enqueue(5, 7, 2, true, Collect(), {1}, 2));
    EXPECT_TRUE(stream.enqueue(5, 7, 2, true, Collect(), {2}, 3));
    EXPECT_TRUE(stream.enqueue(5, 7, 2, false, Collect(), {3}, 0));
    EXPECT_EQ(stream.urgentCount(), 2u);
    EXPECT_EQ(stream.prefetchCount(), 0u);
    // An unsent prefetch request moves to the urgent list.
    EXPECT_TRUE(stream.enqueue(5, 8, 2, false, Collect(), {}, 0));
    EXPECT_TRUE(stream.enqueue(5, 8, 2, true, Collect(), {}, 0));
    EXPECT_EQ(stream.urgentCount(), 3u);
    EXPECT_EQ(stream.prefetchCount(), 0u);
    // 500 a list.
    for (std::int32_t group = 100; group < 600; ++group) {
        EXPECT_TRUE(stream.enqueue(7, group, 2, false, Collect(), {}, 0));
    }
    EXPECT_FALSE(stream.enqueue(7, 600, 2, false, Collect(), {}, 0));
    EXPECT_EQ(stream.prefetchCount(), 500u);
}

}  // namespace
}  // namespace mrth::tarnwick
