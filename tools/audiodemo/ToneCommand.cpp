// audiodemo tone [--wav FILE]
//
// Two seconds of 1 kHz at half scale through the audio output's master bus,
// on the default output device, or with --wav through the pretend device
// into a 16-bit WAV file (tools/audiocapture measures either).
#include <cstdio>
#include <memory>
#include <string>

#include "audiocapture/FakeAudioDevice.h"
#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::test {

const char* const ToneUsage = "tone [--wav FILE]";

int RunToneCommand(const std::vector<std::string>& args) {
    const bool toWav = args.size() == 2 && args[0] == "--wav";
    if (!args.empty() && !toWav) {
        std::fprintf(stderr, "usage: audiodemo %s\n", ToneUsage);
        return 2;
    }
    FakeAudioDevice fake;
    tarnwick::AudioDeviceHandle handle;
    tarnwick::AudioOutput output(handle);
    if (toWav) output.SetEndpointFactory([&fake] { return fake.MakeEndpoint(); });
    if (!output.Start()) {
        const tarnwick::WasapiAudioDevice* const device = handle.Device();
        std::fprintf(stderr, "audiodemo tone: no audio output (%s)\n",
                     device != nullptr ? device->LastError().c_str() : "no device");
        return 1;
    }
    const ToneSettings tone;
    const bool played = PlayTone(output, tone, PaceOneMillisecond);
    output.Stop();
    if (!played) {
        std::fprintf(stderr, "audiodemo tone: the audio output stopped\n");
        return 1;
    }
    std::string error;
    if (toWav && !WriteWav(args[1], fake.Recording(), error)) {
        std::fprintf(stderr, "audiodemo tone: %s\n", error.c_str());
        return 1;
    }
    std::printf("played %.1f s of %.0f Hz at %.2f%s%s\n", tone.seconds, tone.frequency,
                tone.amplitude, toWav ? " into " : "", toWav ? args[1].c_str() : "");
    return 0;
}

}  // namespace mrth::test
