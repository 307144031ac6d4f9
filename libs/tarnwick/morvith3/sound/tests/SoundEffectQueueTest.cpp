// The game's sound-effect queue over an in-memory effect archive of the
// builder's records: capacity, entries that never load, the delay that
// leading silence adds, volumes by distance, and the voices it leaves in
// the sound-effect mixer.
#include <gtest/gtest.h>

#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "core/TPSingleton.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/EffectSynthesis.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/sound/tests/HeldPool.h"

namespace mrth::tarnwick::queuetest {
namespace {

namespace fx = ::mrth::test;

using fx::EnvelopeRecord;

constexpr std::int32_t Rate = 22050;
constexpr std::int32_t Tone = 1;       // 100 ms of 441 Hz, looped whole
constexpr std::int32_t LateTone = 2;   // the same 45 ms in
constexpr std::int32_t Silent = 3;     // no tones
constexpr std::int32_t Refused = 4;    // a tone of 10,001 ms
constexpr std::int32_t Held = 5;       // never delivered
constexpr std::int32_t Long = 6;       // 10 s of three harmonics: over half a tick's synthesis
constexpr std::int32_t Costly = 7;     // the costliest record: more than a tick may spend
constexpr std::int32_t ToneSamples = 2205;

std::vector<std::uint8_t> ToneEffect(std::uint16_t offsetMs, std::uint16_t durationMs = 100) {
    fx::ToneRecord tone;
    tone.pitch = EnvelopeRecord::held(2, 441, 441, 0);
    tone.volume = EnvelopeRecord::held(0, 0, 0, 40000);
    tone.durationMs = durationMs;
    tone.offsetMs = offsetMs;
    fx::SoundEffectRecord record;
    record.tones[0] = tone;
    record.loopStartMs = offsetMs;
    record.loopEndMs = static_cast<std::uint16_t>(offsetMs + durationMs);
    return fx::EncodeSoundEffect(record);
}

std::vector<std::uint8_t> LongEffect() {
    fx::ToneRecord tone;
    tone.durationMs = 10000;
    tone.harmonics = {{100, 0, 0}, {50, 120, 0}, {25, 190, 0}};
    fx::SoundEffectRecord record;
    record.tones[0] = tone;
    return fx::EncodeSoundEffect(record);
}

class SoundEffectQueueTest : public ::testing::Test {
protected:
    SoundEffectQueueTest() { PCMPlayer::SetFormat(Rate, true); }

    fx::InMemoryArchive m_archive{{{Tone, 0, ToneEffect(0)},
                                     {LateTone, 0, ToneEffect(45)},
                                     {Silent, 0, fx::EncodeSoundEffect({})},
                                     {Refused, 0, ToneEffect(0, 10001)},
                                     {Held, 0, ToneEffect(0)},
                                     {Long, 0, LongEffect()},
                                     {Costly, 0, fx::EncodeSoundEffect(fx::CostliestSoundEffect())}},
                                    4,
                                    {}};
    std::shared_ptr<PcmStreamMixer> m_mixer = std::make_shared<PcmStreamMixer>();
    Resampler m_resampler{Rate, Rate};
    SoundEffectQueue m_queue;

    SoundEffectQueue::Playback playback(std::int32_t listenerX = 0, std::int32_t listenerY = 0,
                                        std::int32_t effectVolume = 127) {
        return {&m_archive.archive(), listenerX, listenerY, effectVolume, 100, m_mixer.get(),
                &m_resampler};
    }
    // Frames of the mixer's output (left channel).
    std::vector<std::int32_t> fill(std::int32_t frames) {
        std::vector<std::int32_t> stereo(2 * static_cast<std::size_t>(frames));
        m_mixer->Fill(stereo.data(), 0, frames);
        std::vector<std::int32_t> left(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
        return left;
    }
    std::int32_t voices() {
        (void)fill(0);
        std::int32_t count = 0;
        for (auto stream = m_mixer->FirstSubStream(); stream; stream = m_mixer->NextSubStream())
            ++count;
        return count;
    }
};

TEST_F(SoundEffectQueueTest, HoldsFiftyEntriesInArrivalOrder) {
    for (std::int32_t i = 0; i < SoundEffectQueue::Capacity; ++i)
        ASSERT_TRUE(m_queue.append(i, 1, 10 + i, 0));
    EXPECT_TRUE(m_queue.isFull());
    EXPECT_FALSE(m_queue.append(99, 1, 0, 0));
    EXPECT_EQ(m_queue.count(), 50);
    EXPECT_EQ(m_queue.id(49), 49);
    EXPECT_EQ(m_queue.delay(49), 59);
    m_queue.clear();
    EXPECT_EQ(m_queue.count(), 0);
    EXPECT_TRUE(m_queue.append(7, 2, 3, 4));
    EXPECT_EQ(m_queue.id(0), 7);
    EXPECT_EQ(m_queue.effect(0), nullptr);
}

TEST_F(SoundEffectQueueTest, EffectsThatNeverLoadLeaveAfterTenTicksPastTheirDelay) {
    m_archive.hold(Held);
    for (const std::int32_t id : {Held, Refused, 999}) ASSERT_TRUE(m_queue.append(id, 1, 2, 0));
    ASSERT_TRUE(m_queue.append(Tone, 1, 30, 0));
    // Delay 2 falls to -10 on the 12th tick and below on the 13th.
    for (std::int32_t tick = 1; tick <= 12; ++tick) m_queue.update(playback());
    EXPECT_EQ(m_queue.count(), 4);
    EXPECT_EQ(m_queue.delay(0), -10);
    EXPECT_EQ(m_queue.effect(0), nullptr);
    m_queue.update(playback());
    ASSERT_EQ(m_queue.count(), 1);
    EXPECT_EQ(m_queue.id(0), Tone);
    EXPECT_EQ(m_queue.delay(0), 30 - 13);
    EXPECT_NE(m_queue.effect(0), nullptr);
    EXPECT_EQ(voices(), 0);
}

TEST_F(SoundEffectQueueTest, ADueEffectPlaysOnceAndLeavesOnTheNextTick) {
    ASSERT_TRUE(m_queue.append(LateTone, 1, 0, 0));
    ASSERT_TRUE(m_queue.append(Silent, 1, 0, 0));
    // The late tone's 45 ms of silence are two ticks: 0 - 1 + 2 = 1.
    m_queue.update(playback());
    EXPECT_EQ(m_queue.delay(0), 1);
    EXPECT_EQ(m_queue.effect(0)->tones[0]->offsetMs, 5);
    // The effect of no tones is due at once and makes no voice.
    EXPECT_EQ(m_queue.delay(1), SoundEffectQueue::PlayedDelay);
    m_queue.update(playback());
    EXPECT_EQ(m_queue.count(), 1);
    EXPECT_EQ(m_queue.delay(0), 0);
    EXPECT_EQ(voices(), 0);
    m_queue.update(playback());
    EXPECT_EQ(m_queue.delay(0), SoundEffectQueue::PlayedDelay);
    EXPECT_EQ(voices(), 1);
    m_queue.update(playback());
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(SoundEffectQueueTest, LoopCountsPlayTheEffectThatManyTimes) {
    for (const std::int32_t loops : {1, 3}) {
        SCOPED_TRACE(loops);
        ASSERT_TRUE(m_queue.append(Tone, loops, 0, 0));
        m_queue.update(playback());
        const std::vector<std::int32_t> out = fill(5 * ToneSamples);
        const std::size_t end = static_cast<std::size_t>(loops * ToneSamples);
        bool sounding = false;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i >= end) {
                ASSERT_EQ(out[i], 0) << i;
            } else if (i >= static_cast<std::size_t>(ToneSamples)) {
                ASSERT_EQ(out[i], out[i - ToneSamples]) << i;
            }
            sounding = sounding || (i >= end - ToneSamples && i < end && out[i] != 0);
        }
        EXPECT_TRUE(sounding);
        m_queue.update(playback());
        EXPECT_EQ(m_queue.count(), 0);
    }
}

TEST_F(SoundEffectQueueTest, PositionalEffectsPlayByTheListenersDistance) {
    // Tile (10, 20), centre (1344, 2624), range 3 tiles = 384 fine units;
    // distance = |dx| + |dy| - 128.
    const std::int32_t position = SoundEffectQueue::PositionWord(10 * 128 + 64, 20 * 128 + 64, 3);
    EXPECT_EQ(position, 10 << 16 | 20 << 8 | 3);
    EXPECT_EQ(SoundEffectQueue::PositionWord(63, 191, 2), 0 << 16 | 0 << 8 | 2);
    struct Case {
        const char* name;
        std::int32_t position, listenerX, listenerY;
        std::int32_t volume;
    };
    const Case cases[] = {
        {"on the tile", position, 1344, 2624, 100},
        {"a tile away: distance 0", position, 1344 + 128, 2624, 100},
        {"distance 192 of 384", position, 1344 + 160, 2624 + 160, 50},
        {"at the range", position, 1344 + 512, 2624, 0},
        {"past the range", position, 1344 + 300, 2624 + 300, 0},
        {"range 0 on the tile", 10 << 16 | 20 << 8, 1344, 2624, 100},
        {"range 0 a tile away", 10 << 16 | 20 << 8, 1344 + 128, 2624, 100},
        {"range 0 past it", 10 << 16 | 20 << 8, 1344 + 129, 2624, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundEffectQueue::PositionalVolume(c.position, c.listenerX, c.listenerY, 100),
                  c.volume);
    }
    // Out of range it is not played, and leaves all the same.
    ASSERT_TRUE(m_queue.append(Tone, 1, 0, position));
    m_queue.update(playback(1344 + 512, 2624));
    EXPECT_EQ(m_queue.delay(0), SoundEffectQueue::PlayedDelay);
    EXPECT_EQ(voices(), 0);
    m_queue.update(playback());
    EXPECT_EQ(m_queue.count(), 0);
    // In range it plays; at volume 0 a plain effect does not.
    ASSERT_TRUE(m_queue.append(Tone, 1, 0, position));
    ASSERT_TRUE(m_queue.append(Tone, 1, 0, 0));
    m_queue.update(playback(1344, 2624, 0));
    EXPECT_EQ(voices(), 1);
}

TEST(EffectSynthesisWork, CountsEachPassOverEachSample) {
    const auto decode = [](std::vector<std::uint8_t> record) {
        Buffer file(record.data(), record.size(), Buffer::BorrowedBytes{});
        return SoundEffect::Decode(file);
    };
    const auto work = [&](std::vector<std::uint8_t> record) {
        const std::shared_ptr<SoundEffect> effect = decode(std::move(record));
        return effect ? EffectSynthesis::WorkUnits(*effect, nullptr) : -1;
    };
    // 2205 samples of two envelopes and a harmonic, and the mix.
    EXPECT_EQ(work(ToneEffect(0)), 2205 * 3 + 2205);
    EXPECT_EQ(work(ToneEffect(45)), 2205 * 3 + 3197);
    EXPECT_EQ(work(fx::EncodeSoundEffect({})), 0);
    EXPECT_GT(work(LongEffect()), EffectSynthesis::TickWorkUnits / 2);
    EXPECT_LT(work(LongEffect()), EffectSynthesis::TickWorkUnits);
    // Ten 10 s tones of 33 passes each (16 of them filter taps): over 35
    // times what a tick may spend.
    EXPECT_EQ(work(fx::EncodeSoundEffect(fx::CostliestSoundEffect())), 10 * 220500 * 33 + 220500);
    // A resampler that is not the identity adds its taps over the mix.
    const std::shared_ptr<SoundEffect> tone = decode(ToneEffect(0));
    EXPECT_EQ(EffectSynthesis::WorkUnits(*tone, std::make_unique<Resampler>(Rate, 11025).get()),
              2205 * 3 + 2205 * 15);
}

TEST_F(SoundEffectQueueTest, TheCostliestEffectIsMadeOnAWorkerAndPlaysOnceMade) {
    fx::HeldPool held;
    SoundEffectQueue::Playback worker = playback();
    worker.pool = &held.pool();
    ASSERT_TRUE(m_queue.append(Costly, 1, 0, 0));
    ASSERT_TRUE(m_queue.append(Tone, 1, 0, 0));
    // The only worker is held, so a tick that made the effect itself would
    // play it; past ten ticks a due entry waiting for its worker is still
    // there.
    for (std::int32_t tick = 0; tick < 15; ++tick) m_queue.update(worker);
    ASSERT_EQ(m_queue.count(), 1);
    EXPECT_TRUE(m_queue.isSynthesising(0));
    EXPECT_EQ(m_queue.effect(0), nullptr);  // the worker owns it
    EXPECT_EQ(voices(), 1);                 // the plain tone, made on its tick
    held.Drain();
    m_queue.update(worker);
    EXPECT_FALSE(m_queue.isSynthesising(0));
    EXPECT_EQ(m_queue.delay(0), SoundEffectQueue::PlayedDelay);
    EXPECT_EQ(voices(), 2);
    m_queue.update(worker);
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(SoundEffectQueueTest, ATickMakesEffectsOnlyWhileItsAllowanceLasts) {
    fx::HeldPool held;
    SoundEffectQueue::Playback worker = playback();
    worker.pool = &held.pool();
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_TRUE(m_queue.append(Long, 1, 0, 0));
    m_queue.update(worker);
    // The first fits the tick; the others are over what it has left.
    EXPECT_EQ(m_queue.delay(0), SoundEffectQueue::PlayedDelay);
    EXPECT_TRUE(m_queue.isSynthesising(1));
    EXPECT_TRUE(m_queue.isSynthesising(2));
    EXPECT_EQ(voices(), 1);
    held.Drain();
    m_queue.update(worker);
    EXPECT_EQ(m_queue.count(), 2);
    EXPECT_EQ(voices(), 3);
}

}  // namespace
}  // namespace mrth::tarnwick::queuetest
