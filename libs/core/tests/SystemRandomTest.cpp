/*
 * Replaces SystemRandom's word source with a counting one to watch how a thread's generator gets
 * its seed. The random state belongs to a thread and is seeded on first use, so the tests install
 * a source with Create first and then draw numbers on new threads. A source that fails must still
 * leave threads with different, nonzero seeds.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "core/SystemRandom.h"

namespace mrth {
namespace {

// Hands out 1, 2, 3, ... (or fails every request), counting requests.
class CountingSource final : public RandomWordSource {
public:
    CountingSource(std::atomic<int>& requests, bool fail) : m_requests(requests), m_fail(fail) {}
    bool NextWord(std::uint32_t& word) override {
        // Counted before the failure check, so failed requests show up in the total as well. The
        // first word handed out is 1.
        const int n = ++m_requests;
        if (m_fail) return false;
        word = static_cast<std::uint32_t>(n);
        return true;
    }

private:
    std::atomic<int>& m_requests;
    bool m_fail;
};

// Runs body on a new thread, whose random state starts unseeded.
template <typename Body>
void OnFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

TEST(SystemRandom, SeedsFromTheSourceAndHandsBatchesOutBackwards) {
    std::atomic<int> requests{0};
    SystemRandom::Create(std::make_unique<CountingSource>(requests, false));
    OnFreshThread([] {
        // Fetching the state does not seed it: the generator stays null until the first NextInt.
        auto& state = SystemRandom::GetFallbackDistribution();
        EXPECT_EQ(state.generator, nullptr);
        // Seeded by hand with the four words the source will hand out, this generator predicts
        // each value the thread should draw.
        IsaacRandom expected;
        const std::array<std::uint32_t, 4> seed{1, 2, 3, 4};
        expected.Init(seed);

        EXPECT_EQ(SystemRandom::NextInt(state), expected.Next());
        ASSERT_NE(state.generator, nullptr);
        // A batch holds 256 values, so one draw leaves 255.
        EXPECT_EQ(state.generator->Remaining(), 255u);
        for (int i = 1; i < 256; ++i) ASSERT_EQ(SystemRandom::NextInt(), expected.Next());
        EXPECT_EQ(state.generator->Remaining(), 0u);
        // The 257th value starts a new batch.
        EXPECT_EQ(SystemRandom::NextInt(), expected.Next());
        EXPECT_EQ(state.generator->Remaining(), 255u);
    });
    EXPECT_EQ(requests, 4);  // one request per seed word, once per thread
}

TEST(SystemRandom, ThreadsGetIndependentSequences) {
    SystemRandom::Create();  // the real system source
    std::vector<std::uint32_t> a(64);
    std::vector<std::uint32_t> b(64);
    std::thread first([&] {
        for (auto& v : a) v = SystemRandom::NextInt();
    });
    std::thread second([&] {
        for (auto& v : b) v = SystemRandom::NextInt();
    });
    first.join();
    second.join();
    EXPECT_NE(a, b);
    // Also compares position by position: among 64 pairs of independent 32-bit values even one
    // match is rare, so one is tolerated and two are not.
    int same = 0;
    for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
    EXPECT_LT(same, 2);
}

TEST(SystemRandom, FailingSourceFallsBackPerWord) {
    std::atomic<int> requests{0};
    SystemRandom::Create(std::make_unique<CountingSource>(requests, true));
    std::vector<std::uint32_t> a(32);
    std::vector<std::uint32_t> b(32);
    OnFreshThread([&] {
        for (auto& v : a) v = SystemRandom::NextInt();
    });
    OnFreshThread([&] {
        for (auto& v : b) v = SystemRandom::NextInt();
    });
    // Two threads ask for four seed words each. A failed word is neither asked for again nor ends
    // the seeding early.
    EXPECT_EQ(requests, 8);
    // Seeded from the random device: not the all-zero seed, and not shared.
    IsaacRandom zero;
    const std::array<std::uint32_t, 4> zeroSeed{};
    zero.Init(zeroSeed);
    EXPECT_NE(a[0], zero.Next());
    EXPECT_NE(a, b);
    // Installs the system source again, as the counting one refers to the local requests.
    SystemRandom::Create();
}

}  // namespace
}  // namespace mrth
