// A song's instruments loaded into the synthesiser from in-memory patch
// and effect archives: the notes a song uses, only their samples made, one
// sample for consecutive runs of a code, missing files retried, the sound
// cache's id error ending the load at once.
#include <gtest/gtest.h>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/MusicPatchRecord.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SongRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ConfigFile;
using mrth::test::InMemoryArchive;
using mrth::test::PatchSampleCode;
using mrth::test::SongEvent;
using mrth::test::SongTrack;

constexpr std::int32_t Chime = mrth::test::ChimeEffect;
constexpr std::int32_t Click = mrth::test::ClickEffect;
constexpr std::int32_t Lead = mrth::test::LeadToneEffect;
constexpr std::int32_t Program = 5;

// Sends the events through the record format as one track at 480 ticks a quarter, so the tests
// load a decoded song and not a hand-made one. The track ends 10 ticks after its last event.
std::unique_ptr<Song> SongOfEvents(std::vector<SongEvent> events) {
    SongTrack track;
    track.events = std::move(events);
    track.endDelta = 10;
    ErrorStatus status;
    return Song::decode(mrth::test::EncodeSongRecord({480, {track}}), status);
}

// Notes 0-59 the chime, runs of the click (codes from the record), the rest
// the lead tone.
std::vector<std::uint8_t> PatchRecord(std::vector<std::uint8_t> clickRuns,
                                      std::int32_t clickId = Click) {
    mrth::test::MusicPatchRecord record;
    // A run length counts notes from where the run before it ended. Click runs of {5, 8} give
    // lengths 60, 5 and 8, so the codes cover notes 0-59, 60-64 and 65-72, with 73-127 left over.
    record.sampleRuns = {60};
    record.codes = {PatchSampleCode(Chime, false, 0)};
    record.noteVolumes = {60};
    for (const std::uint8_t run : clickRuns) {
        record.sampleRuns.push_back(run);
        record.codes.push_back(PatchSampleCode(clickId, false, 0));
        record.noteVolumes.push_back(60);
    }
    // The last code gets no run length and takes the notes that are left, so there is one more
    // code than there are runs.
    record.codes.push_back(PatchSampleCode(Lead, true, 0));
    record.noteVolumes.push_back(60);
    return mrth::test::EncodeMusicPatch(record);
}

class MidiSynthLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<ConfigFile> effects;
        for (const auto& effect : mrth::test::SampleSoundEffects())
            effects.push_back({effect.group, 0, mrth::test::EncodeSoundEffect(effect.record)});
        m_effects = std::make_unique<InMemoryArchive>(effects, 4, ArchiveOptions{});
        m_samples = std::make_unique<InMemoryArchive>(std::vector<ConfigFile>{{0, 0, {1}}}, 14,
                                                      ArchiveOptions{});
        m_cache = std::make_unique<SoundCache>(m_effects->archive(), m_samples->archive());
    }
    // SetUp leaves m_patches null, so a test has to call this before it hands m_patches->archive()
    // to a load.
    void Patches(std::vector<std::uint8_t> record) {
        m_patches = std::make_unique<InMemoryArchive>(
            std::vector<ConfigFile>{{Program, 0, std::move(record)}, {0, 0, {0}}}, 15,
            ArchiveOptions{});
    }
    // Notes 60-72 of patch 5 (and one velocity-0 note-on, which is no use).
    static std::unique_ptr<Song> MiddleOctave() {
        // Note 20 lies in the chime's range. If the velocity-0 note-on counted as a use, the chime
        // would be made as well and the cache would hold two sounds.
        std::vector<SongEvent> events{SongEvent::programChange(0, 0, Program),
                                      SongEvent::noteOn(0, 0, 20, 0)};
        // Note 72 is included, which makes 13 notes: exactly what click runs of {13} or {5, 8}
        // cover.
        for (std::uint8_t note = 60; note <= 72; ++note)
            events.push_back(SongEvent::noteOn(1, 0, note, 90));
        return SongOfEvents(std::move(events));
    }

    std::unique_ptr<InMemoryArchive> m_effects;
    std::unique_ptr<InMemoryArchive> m_samples;
    std::unique_ptr<InMemoryArchive> m_patches;
    // Members are destroyed in reverse order of declaration, so the cache goes before the archives
    // it was built over. Keep it below them.
    std::unique_ptr<SoundCache> m_cache;
    MidiSynth m_synth{22050};
};

TEST_F(MidiSynthLoadTest, UsedNotesFollowBanksProgramsAndThePercussionChannel) {
    const auto song = SongOfEvents({SongEvent::controller(0, 1, 0, 1), SongEvent::controller(0, 1, 32, 2),
                                SongEvent::programChange(0, 1, 3), SongEvent::noteOn(0, 1, 50, 80),
                                SongEvent::noteOn(0, 9, 36, 100), SongEvent::noteOn(0, 2, 61, 0),
                                SongEvent::noteOn(0, 2, 62, 70)});
    ASSERT_TRUE(song);
    ErrorStatus status;
    ASSERT_TRUE(song->collectUsedNotes(status));
    const auto& used = song->usedNotes();
    ASSERT_EQ(used.size(), 3u);
    // Bank 1 << 14 | 2 << 7, program 3.
    EXPECT_EQ(used.at(16384 + 256 + 3)[50], 1);
    // Channel 9 had no program change, yet its note is filed under 128 and not 0.
    EXPECT_EQ(used.at(128)[36], 1);
    // Channel 2 never chose a bank or program, so its notes fall to patch 0. Note 61 had velocity
    // 0 and leaves no mark.
    EXPECT_EQ(used.at(0)[62], 1);
    EXPECT_EQ(used.at(0)[61], 0);
}

TEST_F(MidiSynthLoadTest, OnlyTheUsedNotesSamplesAreMadeAndARepeatedCodeOnce) {
    // Notes 60-64 and 65-72 are two runs of the click.
    Patches(PatchRecord({5, 8}));
    auto song = MiddleOctave();
    ErrorStatus status(ErrorDetails::Capture);
    ASSERT_TRUE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status))
        << status.Message();
    // One sound for two runs: the click is shared between them, and the chime and the lead tone,
    // which no note uses, are not made.
    EXPECT_EQ(m_cache->SoundCount(), 1u);
    // A finished load empties the song's used notes. An unfinished one keeps them, as the retry
    // test checks.
    EXPECT_TRUE(song->usedNotes().empty());
    const std::shared_ptr<MusicPatch> patch = m_synth.FindPatch(Program);
    ASSERT_TRUE(patch);
    for (std::int32_t note = 0; note < 128; ++note) {
        SCOPED_TRACE(note);
        const bool used = note >= 60 && note <= 72;
        EXPECT_EQ(patch->sample(note) != nullptr, used);
        if (used) {
            // Compares pointers, not contents: notes 65-72 come from the second run and must still
            // share the sample of note 60.
            EXPECT_EQ(patch->sample(note), patch->sample(60));
        }
        // The code of a note is zeroed once its sample is set, while unused notes keep theirs
        // until ReleaseSampleCodes.
        EXPECT_EQ(patch->sampleCode(note) == 0, used);
    }
    m_synth.ReleaseSampleCodes();
    EXPECT_EQ(patch->sampleCode(0), 0);
    // The local shared pointer keeps the patch alive, so only the synthesiser's own entry is gone
    // afterwards.
    m_synth.ClearPatches();
    EXPECT_FALSE(m_synth.FindPatch(Program));
}

TEST_F(MidiSynthLoadTest, MissingFilesAreRetriedWithoutAnError) {
    Patches(PatchRecord({13}));
    auto song = MiddleOctave();
    m_patches->hold(Program);
    ErrorStatus status;
    // False without a failed status means "not yet, call again". Here the patch itself is held
    // back.
    EXPECT_FALSE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status));
    EXPECT_FALSE(status.Failed());
    m_patches->release(Program);
    m_effects->hold(Click);
    // The patch can be read now, but the click it needs is held back, so the load stops one stage
    // later with the same answer.
    EXPECT_FALSE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status));
    EXPECT_FALSE(status.Failed());
    EXPECT_FALSE(song->usedNotes().empty());
    m_effects->release(Click);
    EXPECT_TRUE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status));
    EXPECT_FALSE(status.Failed());
    EXPECT_TRUE(m_synth.FindPatch(Program)->sample(66));
}

TEST_F(MidiSynthLoadTest, TheCachesIdErrorEndsTheLoadAtOnce) {
    // Group 3 of the effects archive does not exist.
    Patches(PatchRecord({13}, 3));
    auto song = MiddleOctave();
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_FALSE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status));
    // The false above could also mean a wait. The message is what tells a final error from one.
    EXPECT_EQ(status.Message(), SoundCache::IdError);
}

TEST_F(MidiSynthLoadTest, ARefusedPatchEndsTheLoadWithItsReason) {
    Patches({0, 0, 0});
    auto song = MiddleOctave();
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_FALSE(m_synth.LoadInstruments(*song, m_patches->archive(), *m_cache, 22050, status));
    // With a start position of 0, rfind can match only at the beginning, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(status.Message().rfind("MusicPatch.decode - patch record refused", 0), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
