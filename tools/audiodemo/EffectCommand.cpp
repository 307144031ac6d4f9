// audiodemo effect [--cache FOLDER] [--wav FILE] ID
//
// The sound effect of group ID of the sound-effect archive (4), file 0, as
// the client makes it: decoded, synthesised into its 22050 Hz RawSound and
// played once at full volume through the real PCM player, on the default
// output device, or with --wav through the pretend device into a 16-bit
// WAV file. The cache is the one the local world serves (a builder folder
// with --cache, as localworld takes it).
#include <cstdio>
#include <string>

#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/SoundDemo.h"
#include "audiodemo/ToneDemo.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::test {

const char* const EffectUsage = "effect [--cache FOLDER] [--wav FILE] ID";

namespace {

constexpr std::int32_t FullVolume = 255;

int FailEffect(const std::string& message) {
    std::fprintf(stderr, "audiodemo effect: %s\n", message.c_str());
    return 1;
}

int EffectUsageError() {
    std::fprintf(stderr, "usage: audiodemo %s\n", EffectUsage);
    return 2;
}

}  // namespace

int RunEffectCommand(const std::vector<std::string>& args) {
    DemoSoundArguments arguments;
    if (!ParseDemoSoundArguments(args, arguments)) return EffectUsageError();
    const std::int32_t id = arguments.id;

    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(arguments.cacheFolder, cache, error)) return FailEffect(error);
    SampleCacheArchives archives(cache, {SoundEffectArchive});
    tarnwick::Archive* const archive = archives.archive(SoundEffectArchive);
    if (archive == nullptr)
        return FailEffect("the cache has no archive " + std::to_string(SoundEffectArchive));
    const std::shared_ptr<tarnwick::SoundEffect> effect =
        tarnwick::SoundEffect::Load(*archive, id, 0);
    if (!effect) return FailEffect("no sound effect " + std::to_string(id) + " (missing or refused)");
    std::shared_ptr<tarnwick::RawSound> sound = effect->ToRawSound();
    const auto frames = static_cast<long long>(sound->samples.size());
    if (frames == 0) return FailEffect("sound effect " + std::to_string(id) + " has no samples");

    const bool played = PlayOnDemoOutput(
        arguments.wavPath,
        [&sound](tarnwick::AudioOutput& output) {
            return PlayVoices(
                output,
                [&sound] {
                    return std::vector<std::shared_ptr<tarnwick::RawPcmStream>>{
                        tarnwick::RawPcmStream::Create(sound, FullVolume)};
                },
                PaceOneMillisecond);
        },
        error);
    if (!played) return FailEffect(error);
    std::printf("played sound effect %d: %lld frames at 22050 Hz%s%s\n", id, frames,
                arguments.wavPath.empty() ? "" : " into ", arguments.wavPath.c_str());
    return 0;
}

}  // namespace mrth::test
