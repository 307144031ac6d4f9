// The cache-download connection's threads against each other: built and run
// under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tarnwick/morvith3/cache/tests/DornNetTestUtil.h"
#include "testsupport/SilentListener.h"

namespace mrth::tarnwick {
namespace {

// Submits 300 requests from the test thread while the server keeps cutting connections, then
// checks each outcome by itself. A lost request would never finish, a doubled one would show two
// Ok statuses, and a misdirected one would hold another group's bytes.
TEST(DornNetRace, SubmitsRaceReconnectsAndNothingIsLostOrMisdirected) {
    constexpr std::int32_t GroupCount = 300;
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    std::vector<std::vector<std::uint8_t>> containers;
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        // 97 shares no factor with 2500, so the 300 lengths all differ: g = 25 gives 200 + 2425 =
        // 2625 and g = 26 gives 200 + 22 = 222. A response matched to the wrong request therefore
        // differs at least in length.
        containers.push_back(FramedContainer(0, static_cast<std::uint32_t>(200 + (g * 97) % 2500),
                                             static_cast<std::uint64_t>(g)));
        server->AddGroup(6, g, containers.back());
    }
    // Every connection drops partway through its responses, while the test
    // keeps submitting from its own thread.
    test::DornServerFaults faults;
    // No payload exceeds 2699 bytes, so some responses fit whole before each cut and the run moves
    // forward.
    faults.closeAfterBytes = 6000;
    faults.closeEveryNthConnection = 1;
    server->SetFaults(faults);

    DornNetHarness harness({server->HostAndPort()});
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        // The vector was filled completely above, so no later push_back can move the containers
        // whose addresses are passed here.
        harness.request(6, g, &containers[static_cast<std::size_t>(g)],
                        g % 3 == 0 ? ArchiveProvider::Urgent : ArchiveProvider::Background);
        // Pumping during the submissions, at g = 0, 10, 20 and so on, mixes the handling of
        // failures and reconnects with new requests.
        if (g % 10 == 0) harness.pump();
    }
    ASSERT_TRUE(harness.finish());
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        SCOPED_TRACE(g);
        const auto& outcome = harness.outcome(6, g);
        ASSERT_FALSE(outcome.statuses.empty());
        EXPECT_EQ(outcome.statuses.back(), DornRequest::Ok);
        // Earlier failures are allowed, since a cut connection makes the client ask again, but
        // success must come once and last.
        EXPECT_EQ(std::count(outcome.statuses.begin(), outcome.statuses.end(), DornRequest::Ok), 1);
        EXPECT_EQ(outcome.data, containers[static_cast<std::size_t>(g)]);
    }
    // Even at the minimum of 200 bytes, 300 payloads come to 60000 bytes, which takes ten
    // connections of 6000.
    EXPECT_GE(server->ConnectionCount(), 10u) << "the drops forced reconnects";
}

// Stops the client while five requests are on the wire with no answer coming, and expects each to
// be handed back once as Cancelled.
TEST(DornNetRace, StopWakesAThreadBlockedInAReceive) {
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    test::DornServerFaults faults;
    faults.stall = true;
    server->SetFaults(faults);
    for (std::int32_t g = 0; g < 5; ++g) server->AddGroup(1, g, FramedContainer(0, 50, 1));

    DornNetHarness harness({server->HostAndPort()});
    for (std::int32_t g = 0; g < 5; ++g) harness.request(1, g);
    // Waiting until the server has seen all five makes sure they were sent; one still unsent at
    // the stop could end differently.
    ASSERT_TRUE(PumpUntil([&] { harness.pump(); }, [&] { return server->Requests().size() == 5; }));
    // The thread now waits in a receive that only the shutdown ends.
    harness.stop();
    EXPECT_EQ(harness.openCount(), 0u);
    for (std::int32_t g = 0; g < 5; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(harness.outcome(1, g).statuses, std::vector<std::int32_t>{DornRequest::Cancelled});
    }
}

// Stops the client before its connection is established, where there is no open connection to shut
// down yet.
TEST(DornNetRace, StopEndsAConnectStillWaitingForItsPeer) {
    std::string error;
    const auto listener = test::SilentListener::Start(error);
    ASSERT_NE(listener, nullptr) << error;
    DornNetHarness harness({listener->HostAndPort()});
    harness.request(0, 1);
    harness.pump();
    // The connect has begun (and waits); nothing else can be seen of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(harness.connected());
    const auto start = std::chrono::steady_clock::now();
    // The client is stopped directly so that the measured time covers its own stop and not the
    // harness's.
    harness.client().stop();
    // Without the wake-up this takes the system's connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    harness.stop();
    // Unlike the requests already on the wire in the test above, this one gets no status at all,
    // not even Cancelled.
    EXPECT_EQ(harness.outcome(0, 1).statuses.size(), 0u) << "never sent";
}

// Here nobody calls stop: the client's own 100 ms limit has to end the attempt and report it as
// ETIMEDOUT.
TEST(DornNetRace, AConnectToAnUnansweringHostEndsAtTheBound) {
    std::string error;
    const auto listener = test::SilentListener::Start(error);
    ASSERT_NE(listener, nullptr) << error;
    DornNetSettings settings = DornNetHarness::Fast();
    settings.connectTimeoutMilliseconds = 100;
    DornNetHarness harness({listener->HostAndPort()}, settings);
    harness.request(0, 1);
    ASSERT_TRUE(PumpUntil([&] { harness.pump(); },
                          [&] { return harness.client().lastConnectError().socketError != 0; }));
    EXPECT_EQ(harness.client().lastConnectError().socketError, ETIMEDOUT);
    EXPECT_FALSE(harness.connected());
    harness.stop();
}

TEST(DornNetRace, HostListIsReplacedWhileConnected) {
    auto first = StartDornServer();
    auto second = StartDornServer();
    ASSERT_TRUE(first && second);
    const auto container = FramedContainer(0, 300, 7);
    // The second server alone holds the group, so a correct answer proves that the new list was
    // used.
    second->AddGroup(0, 5, container);
    DornNetHarness harness({first->HostAndPort()});
    // The first connection must be up before the list changes, or the first host might never be
    // contacted and its handshake count below would be 0.
    ASSERT_TRUE(PumpUntil([&] { harness.pump(); }, [&] { return harness.connected(); }));

    // The connection to the host no longer listed ends; the next one goes
    // to the new list, and requests are answered there.
    const std::vector<std::string> replaced{second->HostAndPort()};
    ASSERT_TRUE(harness.client().setHosts(replaced));
    EXPECT_EQ(harness.client().hosts(), replaced);
    harness.request(0, 5, &container);
    ASSERT_TRUE(harness.finish());
    EXPECT_EQ(harness.outcome(0, 5).data, container);
    EXPECT_EQ(first->Handshakes().size(), 1u);
    EXPECT_EQ(second->Handshakes().size(), 1u);
    // The request is made after the swap, so it must not slip out on the old connection.
    EXPECT_TRUE(first->Requests().empty());
    // This guards the indexing below. The order is connected, dropped, connected again; the drop's
    // exact code is left open.
    ASSERT_GE(harness.events().size(), 3u);
    EXPECT_EQ(harness.events()[0], DornRequest::Ok);
    EXPECT_NE(harness.events()[1], DornRequest::Ok);
    EXPECT_EQ(harness.events().back(), DornRequest::Ok);

    // A list that keeps the connected host changes nothing now.
    ASSERT_TRUE(harness.client().setHosts(
        std::vector<std::string>{"other.invalid:1", second->HostAndPort()}));
    // A fresh request shows that the kept connection still works, and the handshake count staying
    // at 1 shows that it was not replaced.
    harness.request(0, 5, &container);
    ASSERT_TRUE(harness.finish());
    EXPECT_EQ(second->Handshakes().size(), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
