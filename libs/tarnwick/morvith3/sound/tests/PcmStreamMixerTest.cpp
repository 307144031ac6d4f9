// The stream mixer's requests: applied in push order at the next fill,
// pushed from any thread (ThreadSanitizer runs these too).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"

namespace mrth::tarnwick {
namespace {

// Adds its mark into every frame it fills and counts its frames.
class MarkStream final : public PcmStream {
public:
    explicit MarkStream(std::int32_t mark, std::vector<std::int32_t>* order = nullptr)
        : m_mark(mark), m_order(order) {}
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override {
        for (std::int32_t i = offset; i < offset + length; ++i) buffer[i] += m_mark;
        filled += length;
        if (m_order != nullptr) m_order->push_back(m_mark);
    }
    void Skip(std::int32_t length) override { skipped += length; }

    std::int32_t filled = 0;
    std::int32_t skipped = 0;

private:
    std::int32_t m_mark;
    std::vector<std::int32_t>* m_order;
};

std::vector<std::int32_t> FillOnce(PcmStreamMixer& mixer, std::int32_t frames = 16) {
    std::vector<std::int32_t> buffer(static_cast<std::size_t>(frames), 0);
    mixer.Fill(buffer.data(), 0, frames);
    return buffer;
}

TEST(PcmStreamMixer, RequestsApplyInPushOrderAtTheNextFill) {
    PcmStreamMixer mixer;
    std::vector<std::int32_t> order;
    auto a = std::make_shared<MarkStream>(1, &order);
    auto b = std::make_shared<MarkStream>(2, &order);
    // Add then remove in one batch: linked and unlinked, never filled.
    mixer.AddSubStream(a);
    mixer.RemoveSubStream(a);
    FillOnce(mixer);
    EXPECT_EQ(a->filled, 0);
    EXPECT_FALSE(a->IsLinked());
    // Remove then add: linked.
    mixer.RemoveSubStream(a);
    mixer.AddSubStream(a);
    FillOnce(mixer);
    EXPECT_TRUE(a->IsLinked());
    EXPECT_EQ(a->filled, 16);
    // B added after A is filled first.
    mixer.AddSubStream(b);
    order.clear();
    EXPECT_EQ(FillOnce(mixer), std::vector<std::int32_t>(16, 3));
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1}));
    // Inactive: skipped by as many frames.
    b->SetActive(false);
    FillOnce(mixer);
    EXPECT_EQ(b->skipped, 16);
    EXPECT_EQ(b->filled, 16);
    // Moved from another mixer to the front of this one.
    PcmStreamMixer other;
    other.LinkSubStream(b);
    EXPECT_EQ(mixer.FirstSubStream(), a);
    mixer.LinkSubStream(b);
    EXPECT_EQ(mixer.FirstSubStream(), b);
    EXPECT_EQ(other.FirstSubStream(), nullptr);
}

TEST(PcmStreamMixer, EmptyMixerLeavesTheBufferAlone) {
    PcmStreamMixer mixer;
    std::vector<std::int32_t> buffer(8, 7);
    mixer.Fill(buffer.data(), 0, 8);
    mixer.Skip(8);
    EXPECT_EQ(buffer, std::vector<std::int32_t>(8, 7));
}

// Four threads add and remove their streams while the mixer fills; at the
// end each stream is linked exactly when its thread's last request was an
// add.
TEST(PcmStreamMixer, RequestsFromFourThreadsWhileFilling) {
    PcmStreamMixer mixer;
    constexpr int Threads = 4;
    constexpr int Streams = 8;
    constexpr int Rounds = 400;
    std::vector<std::shared_ptr<MarkStream>> streams;
    for (int i = 0; i < Threads * Streams; ++i) streams.push_back(std::make_shared<MarkStream>(1));
    std::atomic<int> running{Threads};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                const auto& stream =
                    streams[static_cast<std::size_t>(t * Streams + round % Streams)];
                // The last round of each stream is an add for even streams.
                if ((round / Streams + round % Streams) % 2 == 0) {
                    mixer.AddSubStream(stream);
                } else {
                    mixer.RemoveSubStream(stream);
                }
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) FillOnce(mixer, 4);
    for (std::thread& thread : threads) thread.join();
    FillOnce(mixer, 4);
    const int lastRound = (Rounds / Streams - 1);
    for (int t = 0; t < Threads; ++t) {
        for (int s = 0; s < Streams; ++s) {
            const bool added = (lastRound + s) % 2 == 0;
            EXPECT_EQ(streams[static_cast<std::size_t>(t * Streams + s)]->IsLinked(), added)
                << t << " " << s;
        }
    }
}

// Plays out after a number of frames and leaves its mixer, as a sample
// voice does at its end.
class EndingStream final : public PcmStream {
public:
    explicit EndingStream(std::int32_t frames) : m_left(frames) {}
    void Fill(std::int32_t*, std::int32_t, std::int32_t length) override { Skip(length); }
    void Skip(std::int32_t length) override {
        played += length;
        m_left -= length;
        if (m_left <= 0) Unlink();
    }
    std::int32_t played = 0;

private:
    std::int32_t m_left;
};

// The in-mixer flag from the add request to the unlink at the end: the
// thread that polls it sees what the player thread did before the unlink.
TEST(PcmStreamMixer, InMixerFlagEndsWithTheUnlinkOnThePlayerThread) {
    PcmStreamMixer mixer;
    auto stream = std::make_shared<EndingStream>(64);
    EXPECT_FALSE(stream->IsInMixer());
    mixer.AddSubStream(stream);
    // Before the player has linked it.
    EXPECT_TRUE(stream->IsInMixer());
    std::atomic<bool> stop{false};
    std::thread player([&] {
        while (!stop.load()) FillOnce(mixer, 4);
    });
    while (stream->IsInMixer()) std::this_thread::yield();
    EXPECT_GE(stream->played, 64);
    stop.store(true);
    player.join();
    EXPECT_FALSE(stream->IsLinked());

    // A removal clears it too, and a move between mixers keeps it set.
    PcmStreamMixer other;
    auto moved = std::make_shared<MarkStream>(1);
    mixer.AddSubStream(moved);
    FillOnce(mixer);
    other.AddSubStream(moved);
    FillOnce(other);
    EXPECT_TRUE(moved->IsInMixer());
    other.RemoveSubStream(moved);
    FillOnce(other);
    EXPECT_FALSE(moved->IsInMixer());
}

}  // namespace
}  // namespace mrth::tarnwick
