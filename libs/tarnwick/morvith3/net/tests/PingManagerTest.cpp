// The ping manager over an echo the test controls: results, the worker
// limit, addresses asked twice, and the owner letting go while workers wait
// or echo.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/Event.h"
#include "tarnwick/morvith3/net/PingManager.h"

namespace mrth::tarnwick {
namespace {

using namespace std::chrono_literals;

// Long enough that only a wake-up can end an idle worker within a test.
constexpr std::chrono::milliseconds NeverIdleOut{3600 * 1000};

// Leaves family at its default, which the tests take as IPv4, and fills only the first four bytes.
// The last one, bytes[3], is what GatedEcho keys its answers and call counts on.
PingAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    PingAddress address;
    address.bytes = {a, b, c, d};
    return address;
}

// Stores each word high byte first, so 0xdb8 becomes 0x0d, 0xb8 and a byte by byte comparison
// ranks addresses as their words do. The list length is not checked: callers pass eight words,
// which fill sixteen bytes.
PingAddress V6(std::initializer_list<std::uint16_t> words) {
    PingAddress address;
    address.family = PingAddress::V6;
    std::size_t i = 0;
    for (const std::uint16_t word : words) {
        address.bytes[i++] = static_cast<std::uint8_t>(word >> 8);
        address.bytes[i++] = static_cast<std::uint8_t>(word);
    }
    return address;
}

// Answers rtt by address (7 unless set); holds every echo while the gate is
// shut. Tells the test when the manager that owns it has gone.
class GatedEcho final : public PingEcho {
public:
    // gone is set, and finishedOut (when given) receives the finished
    // echoes, when the echo is destroyed.
    explicit GatedEcho(Event* gone = nullptr, std::int32_t* finishedOut = nullptr)
        : m_gone(gone), m_finishedOut(finishedOut) {}
    // The count is copied out before the event is set, because the test reads it as soon as Wait
    // returns. Both pointers belong to the test, and this may run on a worker thread after the
    // test let go of the manager, so a test that passes them waits on gone before its locals end.
    ~GatedEcho() override {
        if (m_finishedOut != nullptr) *m_finishedOut = finished;
        if (m_gone != nullptr) m_gone->Set();
    }

    // Runs on the manager's worker threads. The counts go up before the gate is waited on, so a
    // test can see an echo as in flight while it is held. Calls and answers are keyed by the
    // fourth byte alone, so addresses within one test must differ there.
    std::int32_t echo(const PingAddress& address, std::uint32_t timeoutMs) override {
        std::unique_lock lock(m_mutex);
        lastTimeout = timeoutMs;
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        threads.insert(std::this_thread::get_id());
        ++calls[address.bytes[3]];
        m_changed.notify_all();
        // Waiting gives up the mutex, which lets further echoes enter and be counted while this
        // one is held. With the gate open it passes straight through.
        m_changed.wait(lock, [&] { return m_open; });
        --inFlight;
        ++finished;
        // Looked up with find, since indexing would insert 0 for an address without a set answer
        // instead of giving the default 7.
        const auto rtt = rtts.find(address.bytes[3]);
        return rtt == rtts.end() ? 7 : rtt->second;
    }
    // Matches the exact count, so it is meant for a shut gate, where the number can only grow and
    // then stays. There is no time limit: a count that is never reached blocks the test.
    void waitInFlight(std::int32_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return inFlight == count; });
    }
    // Held echoes and waitInFlight share one condition variable, so all waiters are woken and each
    // checks its own condition again.
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Nobody waits for the gate to close, so no wake-up is needed.
    void shut() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    // Gives 0 for an address never echoed, as indexing adds an empty entry.
    std::int32_t callsFor(std::uint8_t last) {
        std::lock_guard lock(m_mutex);
        return calls[last];
    }

    std::map<std::uint8_t, std::int32_t> rtts;  // set before the first echo
    std::int32_t inFlight = 0;
    std::int32_t maxInFlight = 0;
    std::int32_t finished = 0;
    std::uint32_t lastTimeout = 0;
    std::set<std::thread::id> threads;
    std::map<std::uint8_t, std::int32_t> calls;

private:
    Event* m_gone;
    std::int32_t* m_finishedOut;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
};

// The list is in ascending order, so the indexes predict every pair: less must equal i < j and
// same must equal i == j, in both directions. IPv4 entries come before IPv6 ones even though ::1
// starts with zero bytes, so the family decides before the bytes do.
TEST(PingAddressTest, OrderAndSameness) {
    const PingAddress ordered[] = {
        V4(9, 255, 255, 255),
        V4(10, 0, 0, 1),
        V4(10, 0, 0, 2),
        V4(192, 168, 0, 1),
        V6({0, 0, 0, 0, 0, 0, 0, 1}),
        V6({0, 0, 0, 0, 0, 0, 0, 2}),
        V6({0, 0, 0, 0, 0, 0, 1, 0}),
        V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0}),
    };
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            EXPECT_EQ(PingAddress::less(ordered[i], ordered[j]), i < j);
            EXPECT_EQ(PingAddress::same(ordered[i], ordered[j]), i == j);
        }
    }
    // IPv4 looks at its four bytes only.
    PingAddress padded = V4(10, 0, 0, 1);
    padded.bytes[9] = 1;
    EXPECT_TRUE(PingAddress::same(padded, V4(10, 0, 0, 1)));
    EXPECT_FALSE(PingAddress::less(padded, V4(10, 0, 0, 1)));
}

// A first getResult returns false but queues the address, so waitForResult has something to wait
// for without a separate request.
TEST(PingManagerTest, FirstAskQueuesLaterAskAnswers) {
    auto echo = std::make_shared<GatedEcho>();
    echo->rtts[1] = 12;
    echo->rtts[2] = -1;
    auto manager = PingManager::create(1000, echo);
    for (const PingAddress& address : {V4(10, 0, 0, 1), V4(10, 0, 0, 2)}) {
        bool failed = true;
        std::int32_t rtt = 99;
        EXPECT_FALSE(manager->getResult(address, failed, rtt));
        ASSERT_TRUE(manager->waitForResult(address, 60s));
    }
    // Starts at the opposite of the expected value, so the check below shows that getResult wrote
    // it. The second address then finds false and 12 left over and must replace both.
    bool failed = true;
    std::int32_t rtt = 0;
    ASSERT_TRUE(manager->getResult(V4(10, 0, 0, 1), failed, rtt));
    EXPECT_FALSE(failed);
    EXPECT_EQ(rtt, 12);
    // An address that does not answer is done, failed, -1.
    ASSERT_TRUE(manager->getResult(V4(10, 0, 0, 2), failed, rtt));
    EXPECT_TRUE(failed);
    EXPECT_EQ(rtt, -1);
    EXPECT_EQ(echo->lastTimeout, 1000u);
    // Each address is pinged once for the life of the manager.
    manager->request(V4(10, 0, 0, 1));
    EXPECT_EQ(manager->queuedCount(), 0u);
    EXPECT_EQ(echo->callsFor(1), 1);
}

// With the gate shut no worker can finish, so the split is exact: 16 addresses in flight and 20 -
// 16 = 4 still queued.
TEST(PingManagerTest, TwentyAddressesRunOnAtMostSixteenWorkers) {
    auto echo = std::make_shared<GatedEcho>();
    echo->shut();
    auto manager = PingManager::create(1000, echo, NeverIdleOut);
    for (std::uint8_t i = 0; i < 20; ++i) manager->request(V4(10, 0, 1, i));
    // The counts below settle only once every worker is inside an echo; before that more addresses
    // could still be queued.
    echo->waitInFlight(PingManager::MaxWorkers);
    EXPECT_EQ(manager->activeWorkers(), PingManager::MaxWorkers);
    EXPECT_EQ(manager->queuedCount(), 4u);
    echo->open();
    for (std::uint8_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(manager->waitForResult(V4(10, 0, 1, i), 60s));
        EXPECT_EQ(echo->callsFor(i), 1);
    }
    EXPECT_EQ(echo->maxInFlight, PingManager::MaxWorkers);
    // Idle workers do not time out here, so none is replaced by a new thread that would add
    // another id. Fewer ids than the limit would also be fine.
    EXPECT_LE(echo->threads.size(), static_cast<std::size_t>(PingManager::MaxWorkers));
    manager->stop();
}

TEST(PingManagerTest, AnAddressInFlightIsNotQueuedAgain) {
    auto echo = std::make_shared<GatedEcho>();
    echo->shut();
    auto manager = PingManager::create(1000, echo, NeverIdleOut);
    bool failed = false;
    std::int32_t rtt = 0;
    EXPECT_FALSE(manager->getResult(V4(10, 0, 0, 5), failed, rtt));
    // Until the worker has taken the address it may still sit in the queue, and the queuedCount
    // check below would see that first entry rather than a repeated one.
    echo->waitInFlight(1);
    EXPECT_FALSE(manager->getResult(V4(10, 0, 0, 5), failed, rtt));
    manager->request(V4(10, 0, 0, 5));
    EXPECT_EQ(manager->queuedCount(), 0u);
    echo->open();
    ASSERT_TRUE(manager->waitForResult(V4(10, 0, 0, 5), 60s));
    EXPECT_EQ(echo->callsFor(5), 1);
    manager->stop();
}

// Stopped before anything was asked, so a worker count of 0 shows that the later getResult started
// none.
TEST(PingManagerTest, StoppingManagerAnswersNothingAndQueuesNothing) {
    auto manager = PingManager::create(1000, std::make_shared<GatedEcho>());
    manager->stop();
    bool failed = false;
    std::int32_t rtt = 0;
    EXPECT_FALSE(manager->getResult(V4(10, 0, 0, 1), failed, rtt));
    EXPECT_EQ(manager->activeWorkers(), 0);
}

// Without the wake-up on stop, the idle worker would wait an hour and the
// test would run into its time limit.
TEST(PingManagerTest, OwnerLettingGoWakesIdleWorkersAndFreesTheManager) {
    Event gone;
    auto manager = PingManager::create(1000, std::make_shared<GatedEcho>(&gone), NeverIdleOut);
    // Each result is awaited before the next request, so a worker may be idle again and take it.
    // One worker may serve all three, hence only a lower bound on the count below.
    for (std::uint8_t i = 0; i < 3; ++i) {
        manager->request(V4(10, 0, 2, i));
        ASSERT_TRUE(manager->waitForResult(V4(10, 0, 2, i), 60s));
    }
    EXPECT_GE(manager->activeWorkers(), 1);
    manager->stop();
    // The test keeps no reference to the echo, so gone is set only when the manager is freed,
    // which has to wait for the workers to let go of it.
    manager.reset();
    gone.Wait();
}

TEST(PingManagerTest, ManagerDroppedDuringEchoesGoesAfterThem) {
    Event gone;
    std::int32_t finishedAtDestruction = -1;
    auto echo = std::make_shared<GatedEcho>(&gone, &finishedAtDestruction);
    // The shared pointer is moved into the manager below, so the test drives the gate through a
    // plain pointer. It stays valid after the manager is dropped because the held echoes keep the
    // object alive.
    GatedEcho* gate = echo.get();
    gate->shut();
    auto manager = PingManager::create(1000, std::move(echo), NeverIdleOut);
    manager->request(V4(10, 0, 3, 1));
    manager->request(V4(10, 0, 3, 2));
    // Both addresses must have reached the echo before the stop; one still queued might never be
    // echoed, and the final count would not be 2.
    gate->waitInFlight(2);
    manager->stop();
    manager.reset();
    EXPECT_FALSE(gone.IsSet());
    gate->open();
    gone.Wait();
    // The initial -1 would mean nothing was reported; 2 means both echoes had returned before the
    // echo object was destroyed.
    EXPECT_EQ(finishedAtDestruction, 2);
}

}  // namespace
}  // namespace mrth::tarnwick
