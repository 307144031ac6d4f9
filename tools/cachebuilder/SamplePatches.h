#pragma once
// The project's instrument patches for the music-patch archive (15), one
// group per patch number (file 0 each), covering every program the sample
// songs use: leads over the looping tone of the sound-effect archive
// (sample kind 0), pads over the Vorbis pad and basses over the Vorbis
// pluck of the music-sample archive (kind 1), and the percussion patch 128
// over three short effects.

#include <cstdint>
#include <vector>

#include "cachebuilder/MusicPatchRecord.h"

namespace mrth::test {

constexpr std::int32_t PercussionPatch = 128;

struct SamplePatch {
    std::int32_t patch = 0;  // bank × 128 + program
    const char* name = "";
    MusicPatchRecord record;
};

[[nodiscard]] const std::vector<SamplePatch>& SamplePatches();

// The patch, or null.
[[nodiscard]] const SamplePatch* FindSamplePatch(std::int32_t patch);

// The pitch (1/256 semitone) at which a sample of this fundamental plays at
// its own rate.
[[nodiscard]] std::uint16_t RootPitchOf(double frequency);

}  // namespace mrth::test
