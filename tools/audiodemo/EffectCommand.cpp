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

#include "audiocapture/FakeAudioDevice.h"
#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/SoundDemo.h"
#include "audiodemo/ToneDemo.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"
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
    std::string cacheFolder;
    std::string wavPath;
    std::string idText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cache" && i + 1 < args.size()) {
            cacheFolder = args[++i];
        } else if (args[i] == "--wav" && i + 1 < args.size()) {
            wavPath = args[++i];
        } else if (idText.empty()) {
            idText = args[i];
        } else {
            return EffectUsageError();
        }
    }
    std::int32_t id = 0;
    if (!ParseId(idText, id)) return EffectUsageError();

    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(cacheFolder, cache, error)) return FailEffect(error);
    SampleCacheArchives archives(cache, {SoundEffectArchive});
    tarnwick::Archive* const archive = archives.archive(SoundEffectArchive);
    if (archive == nullptr)
        return FailEffect("the cache has no archive " + std::to_string(SoundEffectArchive));
    const std::shared_ptr<tarnwick::SoundEffect> effect =
        tarnwick::SoundEffect::Load(*archive, id, 0);
    if (!effect) return FailEffect("no sound effect " + idText + " (missing or refused)");
    std::shared_ptr<tarnwick::RawSound> sound = effect->ToRawSound();
    const auto frames = static_cast<long long>(sound->samples.size());
    if (frames == 0) return FailEffect("sound effect " + idText + " has no samples");

    FakeAudioDevice fake;
    tarnwick::AudioDeviceHandle handle;
    tarnwick::AudioOutput output(handle);
    if (!wavPath.empty()) output.SetEndpointFactory([&fake] { return fake.MakeEndpoint(); });
    if (!output.Start()) {
        const tarnwick::WasapiAudioDevice* const device = handle.Device();
        return FailEffect(std::string("no audio output (") +
                    (device != nullptr ? device->LastError().c_str() : "no device") + ")");
    }
    const bool played = PlayVoices(
        output,
        [&sound] {
            return std::vector<std::shared_ptr<tarnwick::RawPcmStream>>{
                tarnwick::RawPcmStream::Create(sound, FullVolume)};
        },
        PaceOneMillisecond);
    output.Stop();
    if (!played) return FailEffect("the audio output stopped");
    if (!wavPath.empty() && !WriteWav(wavPath, fake.Recording(), error)) return FailEffect(error);
    std::printf("played sound effect %d: %lld frames at 22050 Hz%s%s\n", id, frames,
                wavPath.empty() ? "" : " into ", wavPath.c_str());
    return 0;
}

}  // namespace mrth::test
