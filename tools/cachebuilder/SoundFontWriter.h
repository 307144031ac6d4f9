#pragma once
// A minimal SoundFont 2 file of mono 16-bit samples, for the reference
// player of the synthesiser's benchmark: one instrument per preset, a zone
// per key range with its sample, root key, fine tuning and loop. No
// modulators and no envelopes of its own (the player's defaults hold).

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct SoundFontSample {
    std::string name;
    std::vector<std::int16_t> data;
    std::int32_t rate = 22050;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;  // loopStart = loopEnd: no loop
};

struct SoundFontZone {
    std::uint8_t lowKey = 0;
    std::uint8_t highKey = 127;
    std::uint8_t rootKey = 60;
    std::int8_t correctionCents = 0;
    std::uint16_t sample = 0;  // index into the samples
    bool loops = false;
};

struct SoundFontPreset {
    std::string name;
    std::uint16_t bank = 0;
    std::uint16_t program = 0;
    std::vector<SoundFontZone> zones;
};

[[nodiscard]] std::vector<std::uint8_t> WriteSoundFont(const std::vector<SoundFontSample>& samples,
                                                       const std::vector<SoundFontPreset>& presets);

}  // namespace mrth::test
