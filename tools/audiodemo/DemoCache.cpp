#include "audiodemo/DemoCache.h"

#include <climits>
#include <cstdlib>

#include "audiocapture/FakeAudioDevice.h"
#include "cachebuilder/LoadingCache.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::test {

bool ParseId(const std::string& text, std::int32_t& id) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

bool ReadDemoCache(const std::string& folder, SampleCache& cache, std::string& error) {
    if (folder.empty()) {
        cache = BuildLoadingCache();
        return true;
    }
    if (ReadSampleCache(folder, cache, error)) return true;
    error = folder + ": " + error;
    return false;
}

bool ParseDemoSoundArguments(const std::vector<std::string>& args, DemoSoundArguments& out) {
    std::string idText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cache" && i + 1 < args.size()) {
            out.cacheFolder = args[++i];
        } else if (args[i] == "--wav" && i + 1 < args.size()) {
            out.wavPath = args[++i];
        } else if (idText.empty()) {
            idText = args[i];
        } else {
            return false;
        }
    }
    return ParseId(idText, out.id);
}

bool PlayOnDemoOutput(const std::string& wavPath,
                      const std::function<bool(tarnwick::AudioOutput&)>& play,
                      std::string& error) {
    FakeAudioDevice fake;
    tarnwick::AudioDeviceHandle handle;
    tarnwick::AudioOutput output(handle);
    if (!wavPath.empty()) output.SetEndpointFactory([&fake] { return fake.MakeEndpoint(); });
    if (!output.Start()) {
        const tarnwick::WasapiAudioDevice* const device = handle.Device();
        error = std::string("no audio output (") +
                (device != nullptr ? device->LastError().c_str() : "no device") + ")";
        return false;
    }
    const bool played = play(output);
    output.Stop();
    if (!played) {
        error = "the audio output stopped";
        return false;
    }
    return wavPath.empty() || WriteWav(wavPath, fake.Recording(), error);
}

}  // namespace mrth::test
