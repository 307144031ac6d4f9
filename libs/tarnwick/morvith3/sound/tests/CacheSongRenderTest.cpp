// The loading cache's title song played as the client plays it, offline:
// its length against the tempo map, each instrument heard alone (the
// song's other channels' notes dropped) with the lead's first note at its
// pitch, and the demo program writing the whole of it as a WAV file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/AudioFiles.h"
#include "audiodemo/SynthDemo.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSongs.h"
#include "tarnwick/morvith3/sound/MusicPlayer.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::SongEventKind;

constexpr std::int32_t Block = 256;

// The song with only the notes of one channel (their deltas carried on).
mrth::test::SongRecord Solo(const mrth::test::SongRecord& song, std::uint8_t channel) {
    mrth::test::SongRecord solo = song;
    for (mrth::test::SongTrack& track : solo.tracks) {
        std::vector<mrth::test::SongEvent> kept;
        std::uint32_t carried = 0;
        for (mrth::test::SongEvent event : track.events) {
            const bool note = event.kind == SongEventKind::NoteOn || event.kind == SongEventKind::NoteOff;
            if (note && event.channel != channel) {
                carried += event.delta;
                continue;
            }
            event.delta += carried;
            carried = 0;
            kept.push_back(event);
        }
        track.endDelta += carried;
        track.events = std::move(kept);
    }
    return solo;
}

class CacheSongRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cache = new mrth::test::SampleCache(mrth::test::BuildLoadingCache()); }
    static void TearDownTestSuite() {
        delete s_cache;
        s_cache = nullptr;
    }
    mrth::test::SongRendering Render(const mrth::test::SongRecord& song) {
        mrth::test::SampleCacheArchives archives(*s_cache, {4, 14, 15});
        mrth::test::SongRendering rendering;
        std::string error;
        EXPECT_TRUE(mrth::test::RenderSong(*archives.archive(4), *archives.archive(14),
                                           *archives.archive(15), mrth::test::EncodeSongRecord(song),
                                           rendering, error))
            << error;
        return rendering;
    }
    static const mrth::test::SongRecord& Title() {
        return mrth::test::FindSampleSong(mrth::test::MusicTrackArchive, mrth::test::TitleSongGroupId)
            ->song;
    }
    static mrth::test::SampleCache* s_cache;
};

mrth::test::SampleCache* CacheSongRender::s_cache = nullptr;

TEST_F(CacheSongRender, TheTitleSongLastsAsItsTempoMapSays) {
    const mrth::test::SongRendering rendering = Render(Title());
    const auto expected = static_cast<std::int64_t>(
        static_cast<double>(mrth::test::SongLengthMicroseconds(Title())) * 22050 / 1e6);
    EXPECT_NEAR(static_cast<double>(rendering.songFrames), static_cast<double>(expected), Block);
    EXPECT_EQ(rendering.recording.Frames(),
              static_cast<std::size_t>(rendering.songFrames + mrth::test::SongTailFrames));
    EXPECT_EQ(rendering.loadRounds, 1);
    // Sounding, and not clipped.
    const double peak = std::max(mrth::test::MeasureLevels(rendering.recording, 0).peak,
                                 mrth::test::MeasureLevels(rendering.recording, 1).peak);
    EXPECT_GT(peak, 0.05);
    EXPECT_LT(peak, 0.9);
}

TEST_F(CacheSongRender, TheLeadAndThePadBothSoundAndTheFirstNoteIsInTune) {
    // The flute (channel 0, patch 73 over the looping tone) opens on note 69.
    const mrth::test::SongRendering lead = Render(Solo(Title(), 0));
    EXPECT_LT(mrth::test::SoundingSpan(lead.recording).start, 10u);
    // It lasts two eighths less a sixteenth of one at 600000 µs a quarter:
    // 0.5625 s. Its middle, left of centre.
    EXPECT_NEAR(mrth::test::MeasureFrequency(lead.recording, 0, {2205, 8820}), 440.0, 4.4);
    // The strings (channel 1, patch 48 over the Vorbis pad) sound in every bar.
    const mrth::test::SongRendering pad = Render(Solo(Title(), 1));
    const std::size_t bar = static_cast<std::size_t>(pad.songFrames / 6);
    for (std::size_t b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        EXPECT_GT(mrth::test::MeasureLevels(pad.recording, 0, {b * bar + bar / 4, bar / 2}).rms, 0.01);
    }
}

// As a user would: the demo program renders the title's song into a WAV.
TEST_F(CacheSongRender, TheDemoRendersTheTitlesSongIntoAWav) {
    mrth::test::TempDir folder;
    const std::string path = folder / "title.wav";
    const std::string command = std::string(AUDIODEMO_PROGRAM) + " song --wav '" + path + "' '" +
                                MusicPlayer::TitleSongGroup + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    mrth::test::PcmRecording written;
    std::string error;
    ASSERT_TRUE(mrth::test::ReadWav(path, written, error)) << error;
    EXPECT_EQ(written.samples, Render(Title()).recording.samples);
}

}  // namespace
}  // namespace mrth::tarnwick
