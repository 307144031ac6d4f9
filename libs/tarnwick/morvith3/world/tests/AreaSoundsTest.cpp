// Area sounds over an in-memory effect archive of the builder's records and
// a seeded generator: the box and its rotations, volumes by distance, the
// plane, a transform's change of sound, the one-shot countdown, the
// release of a one-shot that played out, and costly sounds made on a worker.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/sound/tests/HeldPool.h"
#include "tarnwick/morvith3/world/AreaSounds.h"

namespace mrth::tarnwick {
namespace {

namespace fx = ::mrth::test;

constexpr std::int32_t Rate = 22050;
constexpr std::int32_t Hum = 1;    // 100 ms looped
constexpr std::int32_t Drip = 2;   // 20 ms, once
constexpr std::int32_t Chime = 3;  // 100 ms looped
constexpr std::int32_t Costly = 4; // the costliest record: made on a worker
constexpr std::int32_t Volume = 100;

std::vector<std::uint8_t> Tone(std::uint16_t durationMs, bool looped) {
    fx::ToneRecord tone;
    tone.pitch = fx::EnvelopeRecord::held(2, 441, 441, 0);
    tone.volume = fx::EnvelopeRecord::held(0, 0, 0, 40000);
    tone.durationMs = durationMs;
    fx::SoundEffectRecord record;
    record.tones[0] = tone;
    if (looped) record.loopEndMs = durationMs;
    return fx::EncodeSoundEffect(record);
}

// The transform the tests' resolver answers.
std::shared_ptr<const LocType> g_transform;
std::shared_ptr<const LocType> TestTransform(const LocType&) {
    return g_transform;
}

std::shared_ptr<LocType> Type(std::int32_t sound, std::int32_t rangeTiles,
                              std::vector<std::int32_t> oneShots = {}, std::int32_t minDelay = 0,
                              std::int32_t maxDelay = 0) {
    auto type = std::make_shared<LocType>();
    type->m_ambientSoundId = sound;
    type->m_ambientSoundRange = rangeTiles;
    type->m_ambientSoundIds = std::move(oneShots);
    type->m_ambientSoundValueA = minDelay;
    type->m_ambientSoundValueB = maxDelay;
    return type;
}

class AreaSoundsTest : public ::testing::Test {
protected:
    AreaSoundsTest() {
        PCMPlayer::SetFormat(Rate, true);
        SetLcgSeed(4321);
    }
    ~AreaSoundsTest() override {
        m_list.clear(m_mixer.get());
        g_transform.reset();
    }

    SoundEffectQueue::Playback playback(std::int32_t areaVolume = Volume) {
        return {&m_archive.archive(), 0, 0, 0, areaVolume, m_mixer.get(), &m_resampler};
    }
    void update(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t ticks = 1,
                std::int32_t areaVolume = Volume) {
        m_list.update(plane, x, y, ticks, playback(areaVolume));
    }
    void fill(std::int32_t frames) {
        std::vector<std::int32_t> stereo(2 * static_cast<std::size_t>(frames) + 2);
        m_mixer->Fill(stereo.data(), 0, frames);
    }
    std::int32_t voices() {
        fill(0);
        std::int32_t count = 0;
        for (auto s = m_mixer->FirstSubStream(); s; s = m_mixer->NextSubStream()) ++count;
        return count;
    }
    const AreaSoundEmitter& emitter(std::size_t i = 0) const { return m_list.emitters().at(i); }
    // The first countdown a draw from the seed gives.
    static std::int32_t DelayFrom(std::int32_t seed, std::int32_t minimum, std::int32_t maximum) {
        const std::int32_t r15 = LcgStep(seed, LcgMultiplier) >> 15;
        return minimum + (((maximum - minimum) * r15) >> 15);
    }

    fx::InMemoryArchive m_archive{
        {{Hum, 0, Tone(100, true)},
         {Drip, 0, Tone(20, false)},
         {Chime, 0, Tone(100, true)},
         {Costly, 0, fx::EncodeSoundEffect(fx::CostliestSoundEffect())}},
        4,
        {}};
    std::shared_ptr<PcmStreamMixer> m_mixer = std::make_shared<PcmStreamMixer>();
    Resampler m_resampler{Rate, Rate};
    AreaSoundList m_list{&TestTransform};
};

TEST_F(AreaSoundsTest, RotationsOneAndThreeSwapTheBox) {
    auto type = Type(Hum, 3);
    type->m_sizeX = 2;
    type->m_sizeY = 1;
    for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
        m_list.add(1, 10, 20, type, rotation, m_mixer.get());
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool turned = i % 2 == 1;
        EXPECT_EQ(emitter(i).plane, 1);
        EXPECT_EQ(emitter(i).x1, 1280);
        EXPECT_EQ(emitter(i).y1, 2560);
        EXPECT_EQ(emitter(i).x2, turned ? 1408 : 1536);
        EXPECT_EQ(emitter(i).y2, turned ? 2816 : 2688);
        EXPECT_EQ(emitter(i).range, 384);
        EXPECT_EQ(emitter(i).soundId, Hum);
    }
}

// Inside the box the distance is -64: full volume. Outside it falls
// linearly to the range, beyond which the voices stop; so do they on
// another plane or at area volume 0.
TEST_F(AreaSoundsTest, VolumeFollowsTheBoxDistanceAndThePlane) {
    m_list.add(0, 10, 10, Type(Hum, 2, {Drip}, 50, 50), 0, m_mixer.get());
    // The first countdown is 50 ticks: no one-shot yet.
    update(0, 1300, 1300);
    ASSERT_TRUE(emitter().loopStream);
    EXPECT_EQ(emitter().loopStream->GetVolume(), Volume * RawPcmStream::VolumeScale);
    EXPECT_FALSE(emitter().oneShotStream);
    EXPECT_EQ(emitter().countdown, 49);
    EXPECT_EQ(voices(), 1);

    struct Case {
        std::int32_t x;
        std::int32_t volume;
    };
    // Box x 1280..1408, y 1280..1408, range 256: distance = dx - 64.
    const Case cases[] = {{1408 + 64, Volume}, {1408 + 128, 75}, {1408 + 256, 25}, {1408 + 319, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        update(0, c.x, 1300, 0);
        fill(1);
        ASSERT_TRUE(emitter().loopStream);
        EXPECT_EQ(emitter().loopStream->GetVolume(), c.volume * RawPcmStream::VolumeScale);
    }
    // At the range, plays silently; past it, stops.
    update(0, 1408 + 321, 1300, 0);
    EXPECT_FALSE(emitter().loopStream);
    EXPECT_EQ(voices(), 0);

    update(0, 1300, 1300, 0);
    EXPECT_EQ(voices(), 1);
    update(1, 1300, 1300, 0);
    EXPECT_FALSE(emitter().loopStream);
    EXPECT_EQ(voices(), 0);
    update(0, 1300, 1300, 0);
    update(0, 1300, 1300, 0, 0);
    EXPECT_FALSE(emitter().loopStream);
    EXPECT_EQ(voices(), 0);
}

// The frame tests emitters four at a time: in a list whose length is no
// multiple of four, of mixed sizes, ranges and planes, with a silent one,
// each plays exactly when the listener is within its range of its own box
// on its plane, walked across the area in uneven steps.
TEST_F(AreaSoundsTest, EveryEmitterPlaysOnItsOwnBoxAndRange) {
    struct Placed {
        std::int32_t plane, x, y, sizeX, sizeY, rangeTiles, sound;
    };
    const Placed placed[] = {
        {0, 10, 10, 1, 1, 2, Hum}, {0, 12, 10, 2, 1, 1, Chime}, {1, 10, 12, 1, 1, 3, Hum},
        {0, 14, 14, 3, 2, 0, Hum}, {0, 9, 15, 1, 3, 4, -1},     {0, 16, 9, 1, 1, 2, Chime},
        {0, 11, 13, 2, 2, 1, Hum}, {0, 18, 18, 1, 1, 5, Hum},   {1, 15, 11, 1, 1, 2, Chime},
        {0, 13, 17, 1, 2, 3, Hum}, {0, 20, 12, 1, 1, 1, Hum},
    };
    for (const Placed& p : placed) {
        auto type = Type(p.sound, p.rangeTiles);
        type->m_sizeX = p.sizeX;
        type->m_sizeY = p.sizeY;
        m_list.add(p.plane, p.x, p.y, type, 0, m_mixer.get());
    }
    std::int32_t heardCount = 0;
    for (std::int32_t x = 1000; x <= 2900; x += 173) {
        for (std::int32_t y = 1000; y <= 2900; y += 211) {
            for (const std::int32_t plane : {0, 1}) {
                update(plane, x, y, 0);
                for (std::size_t i = 0; i < std::size(placed); ++i) {
                    const AreaSoundEmitter& e = emitter(i);
                    const std::int32_t dx = x > e.x2 ? x - e.x2 : x < e.x1 ? e.x1 - x : 0;
                    const std::int32_t dy = y > e.y2 ? y - e.y2 : y < e.y1 ? e.y1 - y : 0;
                    const bool heard = placed[i].sound != -1 && plane == e.plane &&
                                       dx + dy - 64 <= e.range;
                    ASSERT_EQ(static_cast<bool>(e.loopStream), heard)
                        << "emitter " << i << " at " << x << "," << y << " plane " << plane;
                    heardCount += heard ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(heardCount, 100);
}

// A range of 0 plays at the full volume at a distance of 0 or less, as a
// queued effect of range 0 does, and nothing further off.
TEST_F(AreaSoundsTest, RangeZeroPlaysFullOnlyAtTheBox) {
    m_list.add(0, 10, 10, Type(Hum, 0), 0, m_mixer.get());
    update(0, 1408 + 64, 1300);
    ASSERT_TRUE(emitter().loopStream);
    EXPECT_EQ(emitter().loopStream->GetVolume(), Volume * RawPcmStream::VolumeScale);
    update(0, 1408 + 65, 1300);
    EXPECT_FALSE(emitter().loopStream);
}

// The countdown is min + (((max - min) × r15) >> 15) with one draw; when it
// runs out, a second draw picks the sound and a third sets the next one.
TEST_F(AreaSoundsTest, OneShotsFollowTheSeededCountdown) {
    const std::int32_t seed = LcgSeed();
    m_list.add(0, 10, 10, Type(-1, 4, {Drip, Chime}, 10, 30), 0, m_mixer.get());
    const std::int32_t first = DelayFrom(seed, 10, 30);
    EXPECT_EQ(emitter().countdown, first);
    EXPECT_EQ(LcgSeed(), LcgStep(seed, LcgMultiplier));

    update(0, 1300, 1300, first - 1);
    EXPECT_FALSE(emitter().oneShotStream);
    EXPECT_EQ(emitter().countdown, 1);

    const std::int32_t pickSeed = LcgSeed();
    update(0, 1300, 1300, 1);
    ASSERT_TRUE(emitter().oneShotStream);
    const std::int32_t pickDraw = LcgStep(pickSeed, LcgMultiplier) >> 15;
    const std::int32_t picked = pickDraw * 2 >> 15 == 0 ? Drip : Chime;
    const std::int32_t looped = picked == Chime ? 2205 : 441;
    EXPECT_EQ(emitter().oneShotStream->GetSound()->samples.size(),
              static_cast<std::size_t>(looped));
    EXPECT_EQ(emitter().countdown, DelayFrom(LcgStep(pickSeed, LcgMultiplier), 10, 30));
    EXPECT_FALSE(emitter().loopStream);
}

// A one-shot that played out leaves the mixer's list on the player's side;
// the next frame lets it go and the countdown runs again.
TEST_F(AreaSoundsTest, AnEndedOneShotIsReleased) {
    m_list.add(0, 10, 10, Type(-1, 4, {Drip}, 5, 5), 0, m_mixer.get());
    update(0, 1300, 1300, 5);
    ASSERT_TRUE(emitter().oneShotStream);
    const std::weak_ptr<RawPcmStream> voice = emitter().oneShotStream;
    fill(100);
    EXPECT_TRUE(emitter().oneShotStream->IsInMixer());
    update(0, 1300, 1300, 0);
    EXPECT_TRUE(emitter().oneShotStream);
    fill(1000);
    update(0, 1300, 1300, 0);
    EXPECT_FALSE(emitter().oneShotStream);
    EXPECT_TRUE(voice.expired());
    EXPECT_EQ(emitter().countdown, 5);
    update(0, 1300, 1300, 5);
    EXPECT_TRUE(emitter().oneShotStream);
}

// A variable change to a transform with another sound stops the loop at
// once; the new sound starts on the next frame. Without a transform the
// emitter falls silent.
TEST_F(AreaSoundsTest, ATransformsChangeOfSoundStopsTheLoop) {
    auto multi = Type(-1, 0);
    multi->m_transforms.m_varp = 5;
    multi->m_transforms.m_ids = {-1, -1};
    g_transform = Type(Hum, 3);
    m_list.add(0, 10, 10, multi, 0, m_mixer.get());
    EXPECT_EQ(emitter().soundId, Hum);
    EXPECT_EQ(emitter().range, 384);
    update(0, 1300, 1300);
    ASSERT_TRUE(emitter().loopStream);
    EXPECT_EQ(voices(), 1);

    // The same sound keeps its voice.
    g_transform = Type(Hum, 2);
    m_list.refreshAll(m_mixer.get());
    EXPECT_TRUE(emitter().loopStream);
    EXPECT_EQ(emitter().range, 256);

    g_transform = Type(Chime, 2);
    m_list.refreshAll(m_mixer.get());
    EXPECT_FALSE(emitter().loopStream);
    EXPECT_EQ(voices(), 0);
    update(0, 1300, 1300);
    ASSERT_TRUE(emitter().loopStream);
    EXPECT_EQ(voices(), 1);

    g_transform.reset();
    m_list.refreshAll(m_mixer.get());
    EXPECT_EQ(emitter().soundId, -1);
    EXPECT_EQ(emitter().range, 0);
    EXPECT_EQ(voices(), 0);
}

// The only worker is held: a frame that made the sound itself would start
// its voice. Leaving the range drops what is being made.
TEST_F(AreaSoundsTest, CostlySoundsStartOnTheFrameThatFindsThemMade) {
    using State = EffectSynthesis::State;
    fx::HeldPool held;
    SoundEffectQueue::Playback worker = playback();
    worker.pool = &held.pool();
    m_list.add(0, 10, 10, Type(Costly, 2, {Costly}, 5, 5), 0, m_mixer.get());
    m_list.update(0, 1300, 1300, 5, worker);
    EXPECT_EQ(emitter().loopMaking.Current(), State::Working);
    EXPECT_EQ(emitter().oneShotMaking.Current(), State::Working);
    m_list.update(0, 4000, 1300, 0, worker);
    EXPECT_EQ(emitter().loopMaking.Current(), State::Idle);
    EXPECT_EQ(emitter().oneShotMaking.Current(), State::Idle);

    m_list.update(0, 1300, 1300, 5, worker);
    const std::int32_t seed = LcgSeed();
    // Still being made: nothing starts and no new pick is drawn.
    m_list.update(0, 1300, 1300, 1, worker);
    EXPECT_FALSE(emitter().loopStream);
    EXPECT_FALSE(emitter().oneShotStream);
    EXPECT_EQ(LcgSeed(), seed);
    EXPECT_EQ(voices(), 0);
    held.Drain();
    m_list.update(0, 1300, 1300, 0, worker);
    ASSERT_TRUE(emitter().loopStream);
    ASSERT_TRUE(emitter().oneShotStream);
    EXPECT_EQ(emitter().loopStream->GetSound()->samples.size(), 220500u);
    EXPECT_EQ(emitter().countdown, 5);
    EXPECT_EQ(voices(), 2);
}

TEST_F(AreaSoundsTest, ClearStopsEveryVoice) {
    m_list.add(0, 10, 10, Type(Hum, 2), 0, m_mixer.get());
    m_list.add(0, 11, 10, Type(Chime, 2), 0, m_mixer.get());
    update(0, 1300, 1300);
    EXPECT_EQ(voices(), 2);
    m_list.clear(m_mixer.get());
    EXPECT_TRUE(m_list.emitters().empty());
    EXPECT_EQ(voices(), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
