#pragma once
// The inner loop of the transparent sprite draws: each source pixel that is
// not 0 replaces the destination, 0 leaves it. A group of pixels is merged
// with the destination it read and stored whole (never a masked store,
// which some x86-64 CPUs run in microcode at ten cycles and more).

#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

// The one the toolkit calls: AVX2 where the CPU has it (asked once), else
// SSE2, else one pixel at a time.
void CopyNonZeroPixels(const std::uint32_t* source, std::uint32_t* target, std::size_t count);

// The kernels, for tests; each does the whole run. The AVX2 one only where
// CpuHasAvx2() (TurnedSamples.h), the SSE2 one only where built with SSE2.
void CopyNonZeroPixelsScalar(const std::uint32_t* source, std::uint32_t* target, std::size_t count);
void CopyNonZeroPixelsSse2(const std::uint32_t* source, std::uint32_t* target, std::size_t count);
void CopyNonZeroPixelsAvx2(const std::uint32_t* source, std::uint32_t* target, std::size_t count);

}  // namespace mrth::tarnwick
