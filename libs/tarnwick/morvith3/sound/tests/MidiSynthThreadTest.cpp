// The synthesiser's two threads at once (ThreadSanitizer too): the logic
// thread loads instruments, starts, stops and pauses songs and queues
// programs while the player's thread fills.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SampleInstruments.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ConfigFile;
using mrth::test::InMemoryArchive;

TEST(MidiSynthThreads, LoadingAndPlayingRunBesideTheFills) {
    // The format is static state of the player, so it is set before the synthesiser exists and
    // before the second thread starts.
    PCMPlayer::SetFormat(PCMPlayer::PlayerRate, true);
    // The Vorbis setup is shared by the whole process. Dropping it here and again at the end keeps
    // this test and others from using one read from another archive.
    VorbisSample::ForgetSharedSetup();
    std::vector<ConfigFile> effects;
    for (const auto& effect : mrth::test::SampleSoundEffects())
        effects.push_back({effect.group, 0, mrth::test::EncodeSoundEffect(effect.record)});
    std::vector<ConfigFile> samples;
    // A non-const reference, so the encoded bytes can be moved out of the files and not copied.
    for (mrth::test::MusicSampleFile& file :
         mrth::test::EncodeMusicSamples(mrth::test::SampleInstruments()))
        samples.push_back({file.group, 0, std::move(file.bytes)});
    std::vector<ConfigFile> patches;
    for (const mrth::test::SamplePatch& patch : mrth::test::SamplePatches())
        patches.push_back({patch.patch, 0, mrth::test::EncodeMusicPatch(patch.record)});
    InMemoryArchive effectArchive(effects, 4, ArchiveOptions{});
    InMemoryArchive sampleArchive(samples, 14, ArchiveOptions{});
    InMemoryArchive patchArchive(patches, 15, ArchiveOptions{});

    std::vector<std::unique_ptr<Song>> songs;
    for (const mrth::test::SampleSong& sample : mrth::test::SampleSongs()) {
        ErrorStatus status;
        songs.push_back(Song::decode(mrth::test::EncodeSongRecord(sample.song), status));
        ASSERT_TRUE(songs.back());
    }

    MidiSynth synth(PCMPlayer::PlayerRate);
    // Percussion notes on channel 9 are filed under patch 128, so the channel is pointed there
    // before any song plays.
    synth.SetChannelProgram(9, 128);
    std::atomic<bool> done{false};
    // Written by the player's thread alone, and read by the logic thread to see how far playback
    // has come.
    std::atomic<std::int64_t> filled{0};
    std::thread player([&] {
        std::vector<std::int32_t> block(2 * PCMPlayer::BlockFrames);
        while (!done.load()) {
            std::fill(block.begin(), block.end(), 0);
            // One call in seven (counts 3, 10, 17 and so on) skips instead of filling, so both
            // paths run against the logic thread.
            if (filled.load() % 7 == 3) {
                synth.Skip(PCMPlayer::BlockFrames);
            } else {
                synth.Fill(block.data(), 0, PCMPlayer::BlockFrames);
            }
            filled.fetch_add(1);
        }
    });

    for (int round = 0; round < 12; ++round) {
        Song& song = *songs[static_cast<std::size_t>(round) % songs.size()];
        // A new cache each round, so instruments are loaded while the player's thread goes on
        // filling.
        SoundCache cache(effectArchive.archive(), sampleArchive.archive());
        ErrorStatus status(ErrorDetails::Capture);
        bool loaded = false;
        // A load may return false while files are still to come, so it is called again, up to 100
        // times.
        for (int frame = 0; frame < 100 && !loaded; ++frame)
            loaded = synth.LoadInstruments(song, patchArchive.archive(), cache, 22050, status);
        ASSERT_TRUE(loaded) << status.Message();
        synth.ReleaseSampleCodes();
        ASSERT_TRUE(synth.PlaySong(song, round % 2 == 0, status)) << status.Message();
        synth.SetVolume(128 + round);
        // Let the player's thread play some of it.
        const std::int64_t until = filled.load() + 20;
        while (filled.load() < until) std::this_thread::yield();
        synth.SetPaused(round % 3 == 1);
        synth.SetChannelProgram(round % 16, round);
        // Even rounds loop and must still be playing. Odd rounds play once and may have ended by
        // themselves.
        EXPECT_TRUE(synth.IsPlaying() || round % 2 == 1);
        synth.Stop();
        // The pause outlasts a song, so it is lifted here or the next round would start paused.
        synth.SetPaused(false);
        // Rounds 3, 7 and 11 drop the patches right after Stop, when the player's thread may not
        // yet have filled again and voices can still be sounding.
        if (round % 4 == 3) synth.ClearPatches();
    }
    done.store(true);
    // The thread refers to synth, done and filled on this stack, so it has to finish before they
    // go out of scope.
    player.join();
    VorbisSample::ForgetSharedSetup();
    EXPECT_FALSE(synth.IsPlaying());
}

}  // namespace
}  // namespace mrth::tarnwick
