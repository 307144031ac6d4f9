// The sound cache over in-memory archives: the id rule, one RawSound per
// key, effects and Vorbis samples apart, the budget shared by an update
// and the partly decoded sample kept between updates. Effects are records
// of the builder's encoder: one tone each, 1361 ms (30,010 samples) for
// the budget's case.
#include <gtest/gtest.h>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "tarnwick/morvith3/sound/tests/HeldPool.h"
#include "vorbissample/VorbisArchive.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ConfigFile;
using mrth::test::InMemoryArchive;

constexpr std::int32_t EffectArchive = 4;
constexpr std::int32_t SampleArchive = 14;
// Counted in samples, and equal to one second of sound: 100 ms of an effect is 2205 samples.
constexpr std::int32_t UpdateBudget = 22050;

// One tone of the given length.
std::vector<std::uint8_t> EffectFile(std::uint16_t durationMs) {
    mrth::test::SoundEffectRecord record;
    mrth::test::ToneRecord tone;
    tone.durationMs = durationMs;
    // The other tones stay unset, so the length follows from this one: 1361 ms x 22.05 is
    // 30010.05, cut to 30010 samples.
    record.tones[0] = tone;
    return mrth::test::EncodeSoundEffect(record);
}

// Each test gets its own encoder, whose setup and sample file are used together. The shared setup
// is static state that outlives a cache, so it is dropped before and after a test; with one left
// over, holding back the setup's group would not delay a sample.
class SoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        VorbisSample::ForgetSharedSetup();
        std::string error;
        ASSERT_TRUE(m_encoder.Encode(
            mrth::test::ToneSamples(330.0, 0.5, mrth::test::ArchiveRate, 1, 0.5f), {}, m_tone,
            error))
            << error;
    }
    void TearDown() override { VorbisSample::ForgetSharedSetup(); }

    // The setup in group 0 and a sample in each of groups 1 to 4: ids are groups.
    std::unique_ptr<InMemoryArchive> SampleGroups() const {
        // More than one group makes an id a group number. The four samples are the same file, so
        // ids 1 to 4 should all decode to WholeTone().
        std::vector<ConfigFile> files{{0, 0, m_encoder.Setup()}};
        for (std::int32_t group = 1; group <= 4; ++group) files.push_back({group, 0, m_tone.file});
        return std::make_unique<InMemoryArchive>(files, SampleArchive, ArchiveOptions{});
    }
    // The reference the cache's results are compared with: the same file decoded outside the cache
    // in one go, as a null budget sets no limit.
    std::vector<std::int8_t> WholeTone() const {
        std::string error;
        const std::unique_ptr<VorbisSetup> setup = VorbisSetup::Decode(m_encoder.Setup(), error);
        return VorbisSample::Parse(m_tone.file, *setup, error)->ToRawSound(nullptr)->samples;
    }

    const mrth::test::VorbisArchiveEncoder m_encoder;
    mrth::test::EncodedSample m_tone;
};

TEST(SoundCacheKey, MixesGroupAndFileAsTheFormatDoes) {
    EXPECT_EQ(SoundCache::Key(0, 0), 0);
    EXPECT_EQ(SoundCache::Key(0, 7), 7);
    EXPECT_EQ(SoundCache::Key(1, 0), (1 << 4) | (1 << 16));
    // The group's low 12 bits move up by four and its top four bits wrap round to the bottom:
    // 0x1234 gives 0x2341, XOR 5 is 0x2344, and with the group in the high half the key is
    // 0x12342344.
    EXPECT_EQ(SoundCache::Key(0x1234, 5), ((0x234 << 4 | 0x1) ^ 5) | (std::int64_t{0x1234} << 16));
    // g << 16 is sign-extended from 32 bits.
    EXPECT_EQ(SoundCache::Key(0x8000, 0), (0x8 | std::int64_t{INT32_MIN}));
    // True as long as the bit is not zero, which lets a sample and an effect of the same group and
    // file have different keys.
    EXPECT_NE(SoundCache::Key(1, 0), SoundCache::Key(1, 0) ^ SoundCache::VorbisKeyBit);
}

TEST_F(SoundCacheTest, AnIdIsAFileOfTheOnlyGroupOrAOneFileGroup) {
    InMemoryArchive effects({{1, 0, EffectFile(100)}}, EffectArchive, ArchiveOptions{});
    // One group: ids are its files.
    InMemoryArchive single({{0, 0, m_encoder.Setup()}, {0, 1, m_tone.file}, {0, 2, m_tone.file}},
                           SampleArchive, ArchiveOptions{});
    {
        SoundCache cache(effects.archive(), single.archive());
        ErrorStatus status(ErrorDetails::Capture);
        const std::shared_ptr<RawSound> sound = cache.GetSample(2, nullptr, status);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->samples, WholeTone());
        // A file missing from the only group gives null with no failure, unlike the ids below,
        // which name no usable group and set IdError.
        EXPECT_EQ(cache.GetSample(7, nullptr, status), nullptr);  // no file 7: not there (yet)
        EXPECT_FALSE(status.Failed());
    }
    // Five groups: id 7 is no group; group 3 holds two files.
    std::unique_ptr<InMemoryArchive> five = SampleGroups();
    // Group numbers may have gaps: 2 is absent here, and 3 exists but has one file too many for an
    // id to name.
    InMemoryArchive twoFiles({{0, 0, m_encoder.Setup()},
                              {1, 0, m_tone.file},
                              {3, 0, m_tone.file},
                              {3, 1, m_tone.file}},
                             SampleArchive, ArchiveOptions{});
    struct Case {
        const char* name;
        Archive& archive;
        std::int32_t id;
    };
    const Case cases[] = {{"id 7 of 5 groups", five->archive(), 7},
                          {"id -1", five->archive(), -1},
                          {"a group of two files", twoFiles.archive(), 3},
                          {"a group that does not exist", twoFiles.archive(), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundCache cache(effects.archive(), c.archive);
        ErrorStatus status(ErrorDetails::Capture);
        EXPECT_EQ(cache.GetSample(c.id, nullptr, status), nullptr);
        EXPECT_EQ(status.Message(), SoundCache::IdError);
        ErrorStatus effectStatus(ErrorDetails::Capture);
        // The same archives swapped round: effects go through the same id rule. The message shows
        // that the id itself was refused, not the sample file for being no effect record.
        SoundCache effectCache(c.archive, effects.archive());
        EXPECT_EQ(effectCache.GetEffect(c.id, nullptr, effectStatus), nullptr);
        EXPECT_EQ(effectStatus.Message(), SoundCache::IdError);
    }
}

TEST_F(SoundCacheTest, OneSoundPerIdAndEffectsApartFromSamples) {
    // Three different lengths, so the 2205 samples checked at the end can only be effect 1.
    InMemoryArchive effects({{0, 0, EffectFile(50)}, {1, 0, EffectFile(100)}, {2, 0, EffectFile(200)}},
                            EffectArchive, ArchiveOptions{});
    std::unique_ptr<InMemoryArchive> samples = SampleGroups();
    SoundCache cache(effects.archive(), samples->archive());
    ErrorStatus status;
    const std::shared_ptr<RawSound> effect = cache.GetEffect(1, nullptr, status);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(cache.GetEffect(1, nullptr, status), effect);
    // Group 1 file 0 in both archives: without separate keys this would return the effect.
    const std::shared_ptr<RawSound> sample = cache.GetSample(1, nullptr, status);
    ASSERT_NE(sample, nullptr);
    EXPECT_NE(sample, effect);
    EXPECT_EQ(cache.GetSample(1, nullptr, status), sample);
    EXPECT_EQ(cache.GetEffect(1, nullptr, status), effect);
    EXPECT_EQ(cache.SoundCount(), 2u);
    EXPECT_EQ(effect->samples.size(), 2205u);
    EXPECT_FALSE(status.Failed());
}

TEST_F(SoundCacheTest, AnUpdatesBudgetMakesOneLongEffectAndTheNextUpdateAnother) {
    InMemoryArchive effects(
        {{0, 0, EffectFile(1361)}, {1, 0, EffectFile(1361)}, {2, 0, EffectFile(1361)}},
        EffectArchive, ArchiveOptions{});
    std::unique_ptr<InMemoryArchive> samples = SampleGroups();
    SoundCache cache(effects.archive(), samples->archive());
    ErrorStatus status;
    std::int32_t budget = UpdateBudget;
    ASSERT_NE(cache.GetEffect(1, &budget, status), nullptr);
    // The effect is made whole although it costs more than is left: 22050 - 30010 leaves -7960.
    // With nothing left the next effect has to wait, which gives null and is not an error.
    EXPECT_EQ(budget, UpdateBudget - 30010);
    EXPECT_EQ(cache.GetEffect(2, &budget, status), nullptr);
    EXPECT_EQ(cache.SoundCount(), 1u);
    // A sound already made costs nothing and comes whatever the budget.
    EXPECT_NE(cache.GetEffect(1, &budget, status), nullptr);
    budget = UpdateBudget;  // the next update
    EXPECT_NE(cache.GetEffect(2, &budget, status), nullptr);
    EXPECT_FALSE(status.Failed());
}

TEST_F(SoundCacheTest, APartlyDecodedSampleWaitsForTheNextUpdate) {
    InMemoryArchive effects({{1, 0, EffectFile(100)}}, EffectArchive, ArchiveOptions{});
    std::unique_ptr<InMemoryArchive> samples = SampleGroups();
    // Holds back group 0, the setup, without which no sample can begin to decode; that is why
    // nothing is pending yet.
    samples->hold(0);
    SoundCache cache(effects.archive(), samples->archive());
    ErrorStatus status;
    std::int32_t budget = 2000;
    EXPECT_EQ(cache.GetSample(3, &budget, status), nullptr);  // the setup is on its way
    EXPECT_EQ(cache.PendingCount(), 0u);
    samples->release(0);
    std::shared_ptr<RawSound> sound;
    int updates = 0;
    // Each turn is one update with a fresh budget. The limit of 100 ends the loop if the sound
    // never comes.
    while (!sound && updates < 100) {
        budget = 2000;
        sound = cache.GetSample(3, &budget, status);
        ++updates;
        if (!sound) {
            EXPECT_EQ(cache.PendingCount(), 1u);
        }
    }
    ASSERT_NE(sound, nullptr);
    EXPECT_GT(updates, 3);
    EXPECT_EQ(cache.PendingCount(), 0u);
    // Decoding in slices has to give the same samples as decoding in one go.
    EXPECT_EQ(sound->samples, WholeTone());
    budget = 0;
    EXPECT_EQ(cache.GetSample(3, &budget, status), sound);
    EXPECT_EQ(cache.GetSample(4, &budget, status), nullptr);  // nothing new at 0
    EXPECT_FALSE(status.Failed());
}

TEST_F(SoundCacheTest, SampleHeadersAreChargedBeforeTheirSamplesAreMade) {
    // Fifty 20-byte files, each a header claiming the most samples a file
    // may hold and no packets.
    mrth::test::SampleFileRecord claim;
    claim.sampleCount = VorbisSample::MaxSampleCount;
    const std::vector<std::uint8_t> header = mrth::test::EncodeSampleFile(claim);
    ASSERT_EQ(header.size(), static_cast<std::size_t>(VorbisSample::HeaderBytes));
    constexpr std::int32_t Claims = 50;
    std::vector<ConfigFile> files{{0, 0, m_encoder.Setup()}};
    for (std::int32_t group = 1; group <= Claims; ++group) files.push_back({group, 0, header});
    InMemoryArchive samples(files, SampleArchive, ArchiveOptions{});
    InMemoryArchive effects({{1, 0, EffectFile(100)}}, EffectArchive, ArchiveOptions{});
    SoundCache cache(effects.archive(), samples.archive());
    // Samples are held at one byte each, so this is how many full claims fit. The test needs it
    // below 50, to reach a refusal, and the bytes left over below 2205, so that the effect at the
    // end does not fit either.
    constexpr std::int64_t Fit = SoundCache::MaxHeldBytes / VorbisSample::MaxSampleCount;
    for (std::int32_t id = 1; id <= Claims; ++id) {
        SCOPED_TRACE(id);
        ErrorStatus status(ErrorDetails::Capture);
        std::int32_t budget = UpdateBudget;
        // Those that fit make their silence an update's budget at a time.
        EXPECT_EQ(cache.GetSample(id, &budget, status), nullptr);
        // A sample that fits uses up the whole budget on its first slice; one that is refused
        // costs nothing.
        EXPECT_EQ(budget, id <= Fit ? 0 : UpdateBudget);
        EXPECT_EQ(status.Failed(), id > Fit);
        if (id == Fit + 1) {
            const std::string claimed = "sample group " + std::to_string(Fit + 1) + " file 0: " +
                                        std::to_string(VorbisSample::MaxSampleCount) +
                                        " samples pass";
            EXPECT_NE(status.Message().find(claimed), std::string::npos)
                << status.Message();
        }
        EXPECT_LE(cache.HeldBytes(), SoundCache::MaxHeldBytes);
    }
    EXPECT_EQ(cache.PendingCount(), static_cast<std::size_t>(Fit));
    // The full claimed length is charged from the start, though each sample has only 22050 of its
    // samples made so far.
    EXPECT_EQ(cache.HeldBytes(), Fit * VorbisSample::MaxSampleCount);
    // What is held still comes; effects are charged the same way.
    ErrorStatus status(ErrorDetails::Capture);
    // With no budget to stop it, a pending sample is finished in this one call. Having no packets,
    // it is silent throughout.
    const std::shared_ptr<RawSound> sound = cache.GetSample(1, nullptr, status);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples, std::vector<std::int8_t>(VorbisSample::MaxSampleCount, 0));
    EXPECT_FALSE(status.Failed());
    EXPECT_EQ(cache.GetEffect(1, nullptr, status), nullptr);
    EXPECT_NE(status.Message().find("effect group 1 file 0: 2205 samples pass"), std::string::npos)
        << status.Message();
    // Finishing the sample added no second charge, and the refused effect left none behind.
    EXPECT_EQ(cache.HeldBytes(), Fit * VorbisSample::MaxSampleCount);
}

TEST_F(SoundCacheTest, ACostlyEffectIsMadeOnAWorkerAndTakenOnALaterUpdate) {
    InMemoryArchive effects(
        {{1, 0, mrth::test::EncodeSoundEffect(mrth::test::CostliestSoundEffect())},
         {2, 0, EffectFile(100)}},
        EffectArchive, ArchiveOptions{});
    std::unique_ptr<InMemoryArchive> samples = SampleGroups();
    // Declared before the cache, so the cache, which is given its pool, is destroyed first.
    mrth::test::HeldPool held;
    SoundCache cache(effects.archive(), samples->archive(), &held.pool());
    ErrorStatus status;
    std::int32_t budget = UpdateBudget;
    // Charged by its length before it is made; the cheap one is made at once.
    EXPECT_EQ(cache.GetEffect(1, &budget, status), nullptr);
    EXPECT_EQ(cache.SynthesisingCount(), 1u);
    EXPECT_EQ(cache.HeldBytes(), 220500);
    // The budget is still there for this one: the costly effect has been charged to the held bytes
    // but not yet to the update.
    EXPECT_NE(cache.GetEffect(2, &budget, status), nullptr);
    EXPECT_EQ(cache.GetEffect(1, &budget, status), nullptr);
    held.Drain();
    budget = 0;
    // Taken whatever the budget: the work is done.
    const std::shared_ptr<RawSound> sound = cache.GetEffect(1, &budget, status);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples.size(), 220500u);
    // The cost in samples falls on the update that takes the sound: 0 - 220500.
    EXPECT_EQ(budget, -220500);
    EXPECT_EQ(cache.SynthesisingCount(), 0u);
    EXPECT_EQ(cache.GetEffect(1, &budget, status), sound);
    // The charge made at the request stands and is not made again: 220500 + 2205 is 222705 bytes.
    EXPECT_EQ(cache.HeldBytes(), 220500 + 2205);
    EXPECT_FALSE(status.Failed());
}

}  // namespace
}  // namespace mrth::tarnwick
