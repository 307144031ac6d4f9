/*
 * Builds mono float test signals at ArchiveRate: a sweep and a noise burst computed sample by
 * sample, and a tone whose start is blanked.
 */
#include "vorbissample/TestSignals.h"

#include <cmath>
#include <numbers>
#include <random>

#include "vorbissample/VorbisArchive.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::test {

std::vector<float> SweepSignal(double seconds, double fromHz, double toHz, double amplitude) {
    const auto count = static_cast<std::size_t>(seconds * ArchiveRate);
    std::vector<float> out(count);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        // Summing per-sample steps keeps the wave continuous while the frequency changes; t stays
        // below 1, and a sweep from 440 to 880 Hz passes 622 Hz halfway.
        phase += 2 * std::numbers::pi * fromHz * std::pow(toHz / fromHz, t) / ArchiveRate;
        out[i] = static_cast<float>(amplitude * std::sin(phase));
    }
    return out;
}

std::vector<float> NoiseBurstSignal(std::uint32_t seed) {
    std::vector<float> out(static_cast<std::size_t>(ArchiveRate), 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    for (std::size_t i = 5000; i < 9000; ++i) out[i] = noise(random);
    return out;
}

std::vector<float> SilenceThenToneSignal() {
    std::vector<float> out = ToneSamples(440.0, 1.5, ArchiveRate, 1, 0.5f);
    // Blanks samples 0 to 11024 of 33075. That is 220 whole cycles, so the tone enters near zero.
    std::fill(out.begin(), out.begin() + ArchiveRate / 2, 0.0f);
    return out;
}

}  // namespace mrth::test
