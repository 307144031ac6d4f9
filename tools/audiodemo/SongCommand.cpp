// audiodemo song [--cache FOLDER] [--wav FILE] SONG
//
// A song of the cache (SONG as the midi command takes it) rendered offline
// as the client plays it, without a device, into a WAV file (song.wav by
// default): the song decoder, the patches of archive 15, their samples from
// archives 4 and 14 through the sound cache, and the synthesiser.
#include <cstdio>

#include "audiocapture/AudioFiles.h"
#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/SynthDemo.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"

namespace mrth::test {

const char* const SongUsage = "song [--cache FOLDER] [--wav FILE] SONG";

namespace {

int FailSong(const std::string& message) {
    std::fprintf(stderr, "audiodemo song: %s\n", message.c_str());
    return 1;
}

constexpr std::int32_t EffectsArchive = SoundEffectArchive;
constexpr std::int32_t SamplesArchive = MusicSampleArchive;
constexpr std::int32_t PatchesArchive = tarnwick::MusicPatch::Archive;

}  // namespace

int RunSongCommand(const std::vector<std::string>& args) {
    std::string cacheFolder;
    std::string wavPath = "song.wav";
    std::string songText;
    if (!ParseDemoCacheArguments(args, cacheFolder, wavPath, songText)) {
        std::fprintf(stderr, "usage: audiodemo %s\n", SongUsage);
        return 2;
    }
    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(cacheFolder, cache, error)) return FailSong(error);
    std::vector<std::uint8_t> record;
    if (!ReadDemoSong(cache, songText, record, error)) return FailSong(error);
    SampleCacheArchives archives(cache, {EffectsArchive, SamplesArchive, PatchesArchive});
    for (const std::int32_t id : {EffectsArchive, SamplesArchive, PatchesArchive})
        if (archives.archive(id) == nullptr) return FailSong("the cache has no archive " + std::to_string(id));

    SongRendering rendering;
    if (!RenderSong(*archives.archive(EffectsArchive), *archives.archive(SamplesArchive),
                    *archives.archive(PatchesArchive), record, rendering, error)) {
        return FailSong(error);
    }
    if (!WriteWav(wavPath, rendering.recording, error)) return FailSong(error);
    std::printf("%s: %.3f s of song (%lld frames) and a %.2f s tail at %d Hz, instruments in %d round(s)\n",
                wavPath.c_str(), static_cast<double>(rendering.songFrames) / rendering.recording.rate,
                static_cast<long long>(rendering.songFrames),
                static_cast<double>(SongTailFrames) / rendering.recording.rate,
                rendering.recording.rate, rendering.loadRounds);
    return 0;
}

}  // namespace mrth::test
