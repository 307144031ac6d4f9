/*
 * Runs a ticket through request, answer and cancel 200 times across two threads, with a fake Steam
 * giving the answers. The logic thread spins while its ticket is Requested, and the main thread
 * keeps running callbacks until that thread sets done, so each side depends on the other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/SteamBridge.h"
#include "platform/tests/FakeSteam.h"

namespace mrth {
namespace {

// The sign-in code asks for tickets on the logic thread while the main
// thread runs the callbacks that answer them.
TEST(SteamThreads, TicketsAskedOnTheLogicThreadAreAnsweredOnTheMainThread) {
    os::SteamStandInSettings settings;
    settings.appId = 4711;
    settings.token = std::string("\x12\xAB", 2);
    test::FakeSteam steam(settings);
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, 4711);
    ASSERT_TRUE(slot->startSteam());
    SteamSessionTicket& ticket = *slot->sessionTicket();

    constexpr int Rounds = 200;
    std::atomic<bool> done{false};
    std::atomic<int> ready{0};
    std::thread logic([&] {
        for (int round = 0; round < Rounds; ++round) {
            ASSERT_TRUE(ticket.Request());
            while (ticket.state() == SteamSessionTicket::Requested) std::this_thread::yield();
            // The two token bytes 0x12 and 0xAB must come back as the upper-case hex text 12AB.
            if (ticket.state() == SteamSessionTicket::Ready && ticket.ticketHex() == "12AB")
                ++ready;
            ticket.Cancel();
        }
        done = true;
    });
    while (!done) {
        runSteamCallbacks(slot);
        std::this_thread::yield();
    }
    logic.join();
    EXPECT_EQ(ready.load(), Rounds);
    // Counted after the join, when the last Cancel has been made.
    EXPECT_EQ(steam.OutstandingTicketCount(), 0u);
}

}  // namespace
}  // namespace mrth
