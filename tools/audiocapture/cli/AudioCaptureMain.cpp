// audiocapture FILE.wav | audiocapture --raw RATE CHANNELS FILE
// Prints what a listener would measure: length, levels and pitch of each
// channel over the sounding part, and the silent spans of a tenth of a
// second or more.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/AudioFiles.h"

int main(int argc, char** argv) {
    using namespace mrth::test;
    PcmRecording recording;
    std::string error;
    bool read = false;
    if (argc == 2) {
        read = ReadWav(argv[1], recording, error);
    } else if (argc == 5 && std::string(argv[1]) == "--raw") {
        read = ReadRawS16(argv[4], std::atoi(argv[2]), std::atoi(argv[3]), recording, error);
    } else {
        std::fprintf(stderr,
                     "usage: audiocapture FILE.wav | audiocapture --raw RATE CHANNELS FILE\n");
        return 2;
    }
    if (!read) {
        std::fprintf(stderr, "audiocapture: %s\n", error.c_str());
        return 1;
    }
    const double seconds =
        recording.rate > 0 ? static_cast<double>(recording.Frames()) / recording.rate : 0;
    std::printf("frames %zu, %d Hz, %d channels, %.3f s\n", recording.Frames(), recording.rate,
                recording.channels, seconds);
    const FrameSpan sounding = SoundingSpan(recording);
    std::printf("sounding frames %zu..%zu%s\n", sounding.start, sounding.End(),
                AllZero(recording) ? " (all zero)" : "");
    for (int c = 0; c < recording.channels; ++c) {
        const ChannelLevels levels = MeasureLevels(recording, c, sounding);
        std::printf("channel %d: peak %.5f, rms %.5f, frequency %.3f Hz\n", c, levels.peak,
                    levels.rms, MeasureFrequency(recording, c, sounding));
    }
    const auto minFrames = static_cast<std::size_t>(recording.rate > 0 ? recording.rate / 10 : 1);
    for (const FrameSpan& span : SilentSpans(recording, minFrames)) {
        std::printf("silent frames %zu..%zu\n", span.start, span.End());
    }
    return 0;
}
