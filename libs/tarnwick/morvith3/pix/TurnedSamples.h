#pragma once
// The inner loop of the turned sprite blits: a run of samples stepped in
// 16.16 fixed point across the sprite, each copied to the next destination
// pixel. Several samples at a time, their element indices worked in 32-bit
// lanes; with AVX2 (asked of the CPU once) eight read by one gather.

#include <cstdint>

namespace mrth::tarnwick {

// The run: sample k at (x + k x dx, y - k x dy), every one of the count
// inside the width x height sprite. The kernels copy a whole number of
// their steps and answer how many samples that was (the caller takes the
// rest); 0 for a sprite of 32768 pixels or more a side.
struct TurnedRun {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t* target = nullptr;
    std::int64_t count = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};

std::int64_t CopyTurnedSamples(const TurnedRun& run);
// The two kernels, for tests; the AVX2 one only where CpuHasAvx2().
std::int64_t CopyTurnedSamplesSse2(const TurnedRun& run);
std::int64_t CopyTurnedSamplesAvx2(const TurnedRun& run);
bool CpuHasAvx2();

}  // namespace mrth::tarnwick
