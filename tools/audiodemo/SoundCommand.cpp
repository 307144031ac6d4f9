// audiodemo sound [--wav FILE]
//
// A code-made 441 Hz RawSound through the real PCM player, with a plain
// loop and then a ping-pong loop, on the default output device, or with
// --wav through the pretend device into a 16-bit WAV file.
#include <cstdio>
#include <string>

#include "audiocapture/FakeAudioDevice.h"
#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/SoundDemo.h"
#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::test {

const char* const SoundUsage = "sound [--wav FILE]";

int RunSoundCommand(const std::vector<std::string>& args) {
    const bool toWav = args.size() == 2 && args[0] == "--wav";
    if (!args.empty() && !toWav) {
        std::fprintf(stderr, "usage: audiodemo %s\n", SoundUsage);
        return 2;
    }
    FakeAudioDevice fake;
    tarnwick::AudioDeviceHandle handle;
    tarnwick::AudioOutput output(handle);
    if (toWav) output.SetEndpointFactory([&fake] { return fake.MakeEndpoint(); });
    if (!output.Start()) {
        const tarnwick::WasapiAudioDevice* const device = handle.Device();
        std::fprintf(stderr, "audiodemo sound: no audio output (%s)\n",
                     device != nullptr ? device->LastError().c_str() : "no device");
        return 1;
    }
    const SoundSettings sound;
    const bool played = PlaySound(output, sound, PaceOneMillisecond);
    output.Stop();
    if (!played) {
        std::fprintf(stderr, "audiodemo sound: the audio output stopped\n");
        return 1;
    }
    std::string error;
    if (toWav && !WriteWav(args[1], fake.Recording(), error)) {
        std::fprintf(stderr, "audiodemo sound: %s\n", error.c_str());
        return 1;
    }
    std::printf("played %lld frames of %.0f Hz, a plain then a ping-pong loop%s%s\n",
                static_cast<long long>(SoundFrames(sound)), sound.frequency, toWav ? " into " : "",
                toWav ? args[1].c_str() : "");
    return 0;
}

}  // namespace mrth::test
