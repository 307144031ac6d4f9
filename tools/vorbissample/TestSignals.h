#pragma once
// Code-made mono signals at ArchiveRate in -1..1, for the decoder's oracle
// tests, its fuzz seeds and its benchmark (tones: ToneSamples of
// VorbisSample.h with one channel).

#include <cstdint>
#include <vector>

namespace mrth::test {

// A sine whose frequency rises exponentially from fromHz to toHz.
[[nodiscard]] std::vector<float> SweepSignal(double seconds, double fromHz, double toHz,
                                             double amplitude);
// A second of silence around 4000 samples of seeded white noise.
[[nodiscard]] std::vector<float> NoiseBurstSignal(std::uint32_t seed = 7);
// Half a second of silence, then a second of 440 Hz at half scale.
[[nodiscard]] std::vector<float> SilenceThenToneSignal();

}  // namespace mrth::test
