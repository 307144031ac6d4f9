#include "cachebuilder/SampleInstruments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace mrth::test {
namespace {

// Periods that are whole samples, so the loops join without a step: 220.5
// Hz is 100 samples, 294 Hz 75.
constexpr double PluckHz = 220.5;
constexpr double PadHz = 294.0;

double Phase(double frequency, std::size_t i) {
    return 2 * std::numbers::pi * frequency * static_cast<double>(i) / ArchiveRate;
}

// A plucked string: a sharp attack whose upper partials die away fast,
// settling by 0.4 s on a steady fundamental with a little second
// harmonic, which the loop holds.
SampleInstrument Pluck() {
    SampleInstrument pluck;
    pluck.group = PluckSampleGroup;
    pluck.name = "pluck";
    pluck.frequency = PluckHz;
    const auto count = static_cast<std::size_t>(0.6 * ArchiveRate);
    pluck.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / ArchiveRate;
        const double attack = std::min(1.0, t / 0.004);
        const double decay = 0.35 + 0.45 * std::exp(-t / 0.08);
        const double bright = std::exp(-t / 0.05);
        const double x = std::sin(Phase(PluckHz, i)) + 0.2 * std::sin(2 * Phase(PluckHz, i)) +
                         0.25 * bright * std::sin(3 * Phase(PluckHz, i)) +
                         0.15 * bright * std::sin(5 * Phase(PluckHz, i));
        pluck.samples[i] = static_cast<float>(attack * decay * x / 1.2);
    }
    pluck.loop = {9000, 13000, false};  // periods 90 to 130
    return pluck;
}

// A pad: a slow swell to a steady tone of fundamental, octave and twelfth,
// all cosines, so every period starts on a peak and the ping-pong loop
// turns round smoothly.
SampleInstrument Pad() {
    SampleInstrument pad;
    pad.group = PadSampleGroup;
    pad.name = "pad";
    pad.frequency = PadHz;
    const auto count = static_cast<std::size_t>(1.0 * ArchiveRate);
    pad.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / ArchiveRate;
        const double swell = t < 0.3 ? std::sin(t / 0.3 * std::numbers::pi / 2) : 1.0;
        const double x = std::cos(Phase(PadHz, i)) + 0.3 * std::cos(2 * Phase(PadHz, i)) +
                         0.1 * std::cos(3 * Phase(PadHz, i));
        pad.samples[i] = static_cast<float>(0.45 * swell * x);
    }
    pad.loop = {8850, 19800, true};  // periods 118 to 264
    return pad;
}

}  // namespace

const std::vector<SampleInstrument>& SampleInstruments() {
    static const std::vector<SampleInstrument> instruments{Pluck(), Pad()};
    return instruments;
}

const SampleInstrument* FindSampleInstrument(std::int32_t group) {
    for (const SampleInstrument& instrument : SampleInstruments()) {
        if (instrument.group == group) return &instrument;
    }
    return nullptr;
}

std::vector<MusicSampleFile> EncodeMusicSamples(const std::vector<SampleInstrument>& instruments) {
    const VorbisArchiveEncoder encoder;
    std::vector<MusicSampleFile> files{{MusicSampleSetupGroup, encoder.Setup()}};
    for (const SampleInstrument& instrument : instruments) {
        EncodedSample encoded;
        std::string error;
        if (!encoder.Encode(instrument.samples, instrument.loop, encoded, error)) {
            std::fprintf(stderr, "cachebuilder: the %s sample: %s\n", instrument.name,
                         error.c_str());
            std::abort();
        }
        files.push_back({instrument.group, std::move(encoded.file)});
    }
    return files;
}

}  // namespace mrth::test
