#pragma once
// The project's own sound effects for the sound-effect archive (4), each
// file 0 of its group: a chime the game server plays once the region has
// loaded, a click the sample button's script plays, and for the sample
// locations' area sounds a looping bell (the bell's group 5) and two drips
// (the stream's groups 6 and 7); the music's lead patch plays a looping
// tone (group 8).

#include <cstdint>
#include <vector>

#include "cachebuilder/SoundEffectRecord.h"

namespace mrth::test {

constexpr std::int32_t SoundEffectArchive = 4;
constexpr std::int32_t ChimeEffect = 1;
constexpr std::int32_t ClickEffect = 2;
constexpr std::int32_t BellLoopEffect = 5;
constexpr std::int32_t HighDripEffect = 6;
constexpr std::int32_t LowDripEffect = 7;
constexpr std::int32_t LeadToneEffect = 8;

// The pitch a listener hears of the chime and the click, in Hz.
constexpr std::int32_t ChimeHz = 784;
constexpr std::int32_t ClickHz = 1760;
// The lead tone: a whole number of periods in its one-second loop.
constexpr std::int32_t LeadToneHz = 440;

struct SampleSoundEffect {
    std::int32_t group = 0;
    const char* name = "";
    SoundEffectRecord record;
    // The range of its main tone's pitch, in Hz (one value for a steady one).
    std::int32_t lowestHz = 0;
    std::int32_t highestHz = 0;
};

[[nodiscard]] const std::vector<SampleSoundEffect>& SampleSoundEffects();

// The effect of the group, or null.
[[nodiscard]] const SampleSoundEffect* FindSampleSoundEffect(std::int32_t group);

}  // namespace mrth::test
