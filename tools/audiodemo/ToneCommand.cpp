// audiodemo tone [--wav FILE]
//
// Two seconds of 1 kHz at half scale through the audio output's master bus,
// on the default output device, or with --wav through the pretend device
// into a 16-bit WAV file (tools/audiocapture measures either).
#include <cstdio>
#include <string>

#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"

namespace mrth::test {

const char* const ToneUsage = "tone [--wav FILE]";

int RunToneCommand(const std::vector<std::string>& args) {
    std::string wavPath;
    if (!ParseDemoWavArgument(args, wavPath)) {
        std::fprintf(stderr, "usage: audiodemo %s\n", ToneUsage);
        return 2;
    }
    const ToneSettings tone;
    std::string error;
    const bool played = PlayOnDemoOutput(
        wavPath,
        [&tone](tarnwick::AudioOutput& output) {
            return PlayTone(output, tone, PaceOneMillisecond);
        },
        error);
    if (!played) {
        std::fprintf(stderr, "audiodemo tone: %s\n", error.c_str());
        return 1;
    }
    std::printf("played %.1f s of %.0f Hz at %.2f%s%s\n", tone.seconds, tone.frequency,
                tone.amplitude, wavPath.empty() ? "" : " into ", wavPath.c_str());
    return 0;
}

}  // namespace mrth::test
