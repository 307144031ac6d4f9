// audiodemo sound [--wav FILE]
//
// A code-made 441 Hz RawSound through the real PCM player, with a plain
// loop and then a ping-pong loop, on the default output device, or with
// --wav through the pretend device into a 16-bit WAV file.
#include <cstdio>
#include <string>

#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "audiodemo/SoundDemo.h"
#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"

namespace mrth::test {

const char* const SoundUsage = "sound [--wav FILE]";

int RunSoundCommand(const std::vector<std::string>& args) {
    std::string wavPath;
    if (!ParseDemoWavArgument(args, wavPath)) {
        std::fprintf(stderr, "usage: audiodemo %s\n", SoundUsage);
        return 2;
    }
    const SoundSettings sound;
    std::string error;
    const bool played = PlayOnDemoOutput(
        wavPath,
        [&sound](tarnwick::AudioOutput& output) {
            return PlaySound(output, sound, PaceOneMillisecond);
        },
        error);
    if (!played) {
        std::fprintf(stderr, "audiodemo sound: %s\n", error.c_str());
        return 1;
    }
    std::printf("played %lld frames of %.0f Hz, a plain then a ping-pong loop%s%s\n",
                static_cast<long long>(SoundFrames(sound)), sound.frequency,
                wavPath.empty() ? "" : " into ", wavPath.c_str());
    return 0;
}

}  // namespace mrth::test
