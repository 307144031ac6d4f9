// The cache-download connection's threads against each other: built and run
// under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include "tarnwick/morvith3/cache/tests/DornNetTestUtil.h"

namespace mrth::tarnwick {
namespace {

TEST(DornNetRace, SubmitsRaceReconnectsAndNothingIsLostOrMisdirected) {
    constexpr std::int32_t GroupCount = 300;
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    std::vector<std::vector<std::uint8_t>> containers;
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        containers.push_back(FramedContainer(0, static_cast<std::uint32_t>(200 + (g * 97) % 2500),
                                             static_cast<std::uint64_t>(g)));
        server->AddGroup(6, g, containers.back());
    }
    // Every connection drops partway through its responses, while the test
    // keeps submitting from its own thread.
    test::DornServerFaults faults;
    faults.closeAfterBytes = 6000;
    faults.closeEveryNthConnection = 1;
    server->SetFaults(faults);

    DornNetHarness harness({server->HostAndPort()});
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        harness.request(6, g, &containers[static_cast<std::size_t>(g)],
                        g % 3 == 0 ? ArchiveProvider::Urgent : ArchiveProvider::Background);
        if (g % 10 == 0) harness.pump();
    }
    ASSERT_TRUE(harness.finish());
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        SCOPED_TRACE(g);
        const auto& outcome = harness.outcome(6, g);
        ASSERT_FALSE(outcome.statuses.empty());
        EXPECT_EQ(outcome.statuses.back(), DornRequest::Ok);
        EXPECT_EQ(std::count(outcome.statuses.begin(), outcome.statuses.end(), DornRequest::Ok), 1);
        EXPECT_EQ(outcome.data, containers[static_cast<std::size_t>(g)]);
    }
    EXPECT_GE(server->ConnectionCount(), 10u) << "the drops forced reconnects";
}

TEST(DornNetRace, StopWakesAThreadBlockedInAReceive) {
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    test::DornServerFaults faults;
    faults.stall = true;
    server->SetFaults(faults);
    for (std::int32_t g = 0; g < 5; ++g) server->AddGroup(1, g, FramedContainer(0, 50, 1));

    DornNetHarness harness({server->HostAndPort()});
    for (std::int32_t g = 0; g < 5; ++g) harness.request(1, g);
    ASSERT_TRUE(PumpUntil([&] { harness.pump(); }, [&] { return server->Requests().size() == 5; }));
    // The thread now waits in a receive that only the shutdown ends.
    harness.stop();
    EXPECT_EQ(harness.openCount(), 0u);
    for (std::int32_t g = 0; g < 5; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(harness.outcome(1, g).statuses, std::vector<std::int32_t>{DornRequest::Cancelled});
    }
}

}  // namespace
}  // namespace mrth::tarnwick
