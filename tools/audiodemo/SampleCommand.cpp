// audiodemo sample [--cache FOLDER] [--wav FILE] ID
//
// The instrument sample ID of the music-sample archive (14) as the client
// makes it: decoded by its Vorbis decoder over the archive's setup and
// played at full volume through the real PCM player, through once and then
// its loop twice more, on the default output device, or with --wav through
// the pretend device into a 16-bit WAV file. The cache is the local
// world's loading cache, whose music samples the village's holds too (a
// builder folder with --cache, as localworld takes it).
#include <cstdio>
#include <string>

#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/SampleDemo.h"
#include "audiodemo/ToneDemo.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleInstruments.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::test {

const char* const SampleUsage = "sample [--cache FOLDER] [--wav FILE] ID";

namespace {

int FailSample(const std::string& message) {
    std::fprintf(stderr, "audiodemo sample: %s\n", message.c_str());
    return 1;
}

int SampleUsageError() {
    std::fprintf(stderr, "usage: audiodemo %s\n", SampleUsage);
    return 2;
}

}  // namespace

int RunSampleCommand(const std::vector<std::string>& args) {
    DemoSoundArguments arguments;
    if (!ParseDemoSoundArguments(args, arguments)) return SampleUsageError();

    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(arguments.cacheFolder, cache, error)) return FailSample(error);
    SampleCacheArchives archives(cache, {MusicSampleArchive});
    tarnwick::Archive* const archive = archives.archive(MusicSampleArchive);
    if (archive == nullptr)
        return FailSample("the cache has no archive " + std::to_string(MusicSampleArchive));
    const std::shared_ptr<tarnwick::RawSound> sound =
        LoadArchiveSample(*archive, arguments.id, error);
    if (!sound) return FailSample(error);
    if (sound->samples.empty())
        return FailSample("sample " + std::to_string(arguments.id) + " has no samples");

    const bool played = PlayOnDemoOutput(
        arguments.wavPath,
        [&sound](tarnwick::AudioOutput& output) {
            return PlaySample(output, sound, PaceOneMillisecond);
        },
        error);
    if (!played) return FailSample(error);
    std::printf("played sample %d: %zu samples at %d Hz, loop %d..%d%s, %lld frames%s%s\n",
                arguments.id, sound->samples.size(), sound->sampleRate, sound->loopStart,
                sound->loopEnd, sound->pingPong ? " ping-pong" : "",
                static_cast<long long>(SampleFrames(*sound)),
                arguments.wavPath.empty() ? "" : " into ", arguments.wavPath.c_str());
    return 0;
}

}  // namespace mrth::test
