// vorbissample FREQUENCY SECONDS OUT.ogg [RATE [CHANNELS]]: writes a sine
// tone at half scale as an Ogg Vorbis file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "vorbissample/VorbisSample.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: vorbissample FREQUENCY SECONDS OUT.ogg [RATE [CHANNELS]]\n");
        return 2;
    }
    const double frequency = std::atof(argv[1]);
    const double seconds = std::atof(argv[2]);
    const int rate = argc > 4 ? std::atoi(argv[4]) : 22050;
    const int channels = argc > 5 ? std::atoi(argv[5]) : 2;
    if (frequency <= 0 || seconds <= 0 || rate <= 0 || channels < 1 || channels > 2) {
        std::fprintf(
            stderr,
            "vorbissample: frequency, seconds and rate must be positive, channels 1 or 2\n");
        return 2;
    }
    const auto bytes = mrth::test::ToneOgg(frequency, seconds, rate, channels, 0.5f);
    if (bytes.empty()) {
        std::fprintf(stderr, "vorbissample: the encoder refused %d Hz, %d channels\n", rate,
                     channels);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "vorbissample: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[3], bytes.size());
    return 0;
}
