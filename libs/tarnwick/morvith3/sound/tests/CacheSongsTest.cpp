// The loading cache's songs as the client finds them, converted to MIDI
// files that an outside reader plays: FluidSynth takes each from memory,
// plays it to its end without an error, and reaches its last tick when the
// song's tempo map says. (No sound font is loaded: its warnings of missing
// presets are no errors of the file.)
#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSongs.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"
#include "tarnwick/morvith3/sound/tests/MidiReading.h"
#include "tarnwick/morvith3/sound/MusicPlayer.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

constexpr double ReferenceRate = 44100.0;
constexpr int ReferenceBlockFrames = 64;
constexpr double ReferenceSecondsLimit = 120.0;
constexpr std::int64_t LengthToleranceMicroseconds = 20000;

struct ReferencePlay {
    bool finished = false;
    double secondsToLastTick = -1;
    std::vector<std::string> errors;
};

void CollectFluidMessage(int level, const char* message, void* data) {
    static_cast<ReferencePlay*>(data)->errors.push_back(std::to_string(level) + ": " + message);
}
void IgnoreFluidMessage(int, const char*, void*) {}

// Renders the file in FluidSynth's player, timed by the samples rendered,
// until the player has finished it (it plays on for a grace time after
// the last tick, for notes to end).
ReferencePlay PlayInFluidSynth(std::span<const std::uint8_t> midi) {
    ReferencePlay play;
    for (const int level : {FLUID_PANIC, FLUID_ERR})
        fluid_set_log_function(level, CollectFluidMessage, &play);
    fluid_set_log_function(FLUID_WARN, IgnoreFluidMessage, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setnum(settings, "synth.sample-rate", ReferenceRate);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = new_fluid_player(synth);
    if (fluid_player_add_mem(player, midi.data(), midi.size()) == FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
        std::vector<float> left(ReferenceBlockFrames), right(ReferenceBlockFrames);
        std::int64_t frames = 0;
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
               frames < ReferenceSecondsLimit * ReferenceRate) {
            // The block rendered next starts with the player's step for
            // the frames so far.
            const std::int32_t total = fluid_player_get_total_ticks(player);
            if (play.secondsToLastTick < 0 && total > 0 &&
                fluid_player_get_current_tick(player) >= total)
                play.secondsToLastTick =
                    static_cast<double>(frames - ReferenceBlockFrames) / ReferenceRate;
            fluid_synth_write_float(synth, ReferenceBlockFrames, left.data(), 0, 1, right.data(), 0,
                                    1);
            frames += ReferenceBlockFrames;
        }
        play.finished = fluid_player_get_status(player) == FLUID_PLAYER_DONE;
    }
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
        fluid_set_log_function(level, fluid_default_log_function, nullptr);
    return play;
}

TEST(CacheSongs, PlayInAReferencePlayerForTheirTempoMapsLength) {
    test::SampleCacheArchives archives(test::BuildLoadingCache(),
                                       {test::MusicTrackArchive, test::MusicJingleArchive});
    Archive* music = archives.archive(test::MusicTrackArchive);
    ASSERT_NE(music, nullptr);
    // The title's lookup: the group by name, its file named "".
    const std::int32_t titleGroup = music->getGroupId(MusicPlayer::TitleSongGroup);
    EXPECT_EQ(titleGroup, test::TitleSongGroupId);
    EXPECT_EQ(music->getFileId(titleGroup, ""), 0);

    ASSERT_EQ(test::SampleSongs().size(), 3u);
    for (const test::SampleSong& sample : test::SampleSongs()) {
        SCOPED_TRACE(std::to_string(sample.archive) + "/" + std::to_string(sample.group));
        Archive* archive = archives.archive(sample.archive);
        ASSERT_NE(archive, nullptr);
        std::vector<std::uint8_t> record;
        ASSERT_TRUE(test::ReadArchiveFile(*archive, sample.group, 0, record));
        EXPECT_EQ(record, test::EncodeSongRecord(sample.song));
        EXPECT_GE(sample.song.tracks.size(), 2u);

        ErrorStatus status(ErrorDetails::Capture);
        const std::unique_ptr<Song> song = Song::decode(record, status);
        ASSERT_TRUE(song) << status.Message();
        const auto expected = static_cast<std::int64_t>(test::SongLengthMicroseconds(sample.song));

        // The client's own parser agrees with the tempo map.
        midi2::MidiParser parser;
        ASSERT_TRUE(parser.SetMidi(song->midiFile(), status)) << status.Message();
        const std::vector<test::TimedMessage> messages = test::ReadAllMessages(parser);
        const std::int32_t endTick = std::get<0>(messages.back());
        EXPECT_EQ(parser.TimeOfTick(endTick) / parser.GetDivision(), expected);

        const ReferencePlay play = PlayInFluidSynth(song->midiFile());
        EXPECT_TRUE(play.finished);
        EXPECT_EQ(play.errors, std::vector<std::string>{});
        EXPECT_NEAR(play.secondsToLastTick * 1e6, static_cast<double>(expected),
                    LengthToleranceMicroseconds);
    }
}

// As a user would: the demo program writes the title's song as a file,
// the one the client makes of the cache's record.
TEST(CacheSongs, TheDemoWritesTheTitlesSongAsAMidiFile) {
    test::TempDir folder;
    const std::string path = folder / "title.mid";
    const std::string command = std::string(AUDIODEMO_PROGRAM) + " midi '" +
                                MusicPlayer::TitleSongGroup + "' '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file), {}};

    ErrorStatus status;
    const std::unique_ptr<Song> song = Song::decode(
        test::EncodeSongRecord(
            test::FindSampleSong(test::MusicTrackArchive, test::TitleSongGroupId)->song),
        status);
    ASSERT_TRUE(song);
    EXPECT_EQ(written, std::vector<std::uint8_t>(song->midiFile().begin(), song->midiFile().end()));
}

}  // namespace
}  // namespace mrth::tarnwick
