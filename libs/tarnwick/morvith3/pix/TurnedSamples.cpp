/*
 * Copies pixels along a slanted line through a sprite into consecutive destination pixels, four or
 * eight at a time. CopyTurnedSamples asks CpuHasAvx2 and runs one of two kernels, which share a
 * scheme: lanes hold consecutive 16.16 positions, their whole parts are packed into 16-bit halves,
 * one multiply-add turns them into element indices, and the lanes then move on by a full step. The
 * returned count can be short of run.count, so the caller has to finish from there. Off x86-64 the
 * functions copy nothing and answer 0.
 */
#include "tarnwick/morvith3/pix/TurnedSamples.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mrth::tarnwick {
namespace {

// Positions below 2^31 and element indices (y x width + x) worked by
// _mm_madd_epi16 over 16-bit halves.
constexpr std::int32_t MaxSide = 32767;

// The multiply-add reads its 16-bit halves as signed, so a width of 32768 would turn negative. At
// the limit the largest index is 32766 x 32767 + 32766, well inside 31 bits.
bool Fits(const TurnedRun& run) {
    return run.width > 0 && run.height > 0 && run.width <= MaxSide && run.height <= MaxSide;
}

// The lanes wrap like the positions' low 32 bits; every sample lies in
// [0, 2^31), so they hold its position exactly.
std::uint32_t Low(std::int64_t value) {
    // Negative steps work through the wrap: -65536 becomes 0xFFFF0000, and adding that moves a
    // lane back by one whole column.
    return static_cast<std::uint32_t>(value);
}

}  // namespace

#if defined(__x86_64__)

std::int64_t CopyTurnedSamplesSse2(const TurnedRun& run) {
    if (!Fits(run)) return 0;
    const std::int64_t steps = run.count / 4;
    // Worked in unsigned so that the multiples of step wrap instead of overflowing a signed int.
    const auto lanes = [](std::uint32_t start, std::uint32_t step) {
        return _mm_setr_epi32(static_cast<int>(start), static_cast<int>(start + step),
                              static_cast<int>(start + 2 * step),
                              static_cast<int>(start + 3 * step));
    };
    __m128i x = lanes(Low(run.x), Low(run.dx));
    // y falls along the run, so its step is negated modulo 2^32: the lanes hold y, y - dy, y -
    // 2dy, y - 3dy.
    __m128i y = lanes(Low(run.y), 0u - Low(run.dy));
    const __m128i stepX = _mm_set1_epi32(static_cast<int>(4 * Low(run.dx)));
    const __m128i stepY = _mm_set1_epi32(static_cast<int>(4 * Low(run.dy)));
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    // Each lane: (y >> 16) x width + (x >> 16).
    const __m128i weights = _mm_set1_epi32(run.width << 16 | 1);
    std::uint32_t* out = run.target;
    for (std::int64_t s = 0; s < steps; ++s, out += 4) {
        // The mask drops the fraction of y, which would otherwise mix with the column in the low
        // half. Row 3 and column 5 pack to 0x00030005.
        const __m128i packed = _mm_or_si128(_mm_and_si128(y, high), _mm_srli_epi32(x, 16));
        // With width 100 the weights are 0x00640001, so row 3, column 5 gives 3 x 100 + 5 x 1 =
        // 305.
        const __m128i index = _mm_madd_epi16(packed, weights);
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(index));
        // Only the low 64 bits can be moved out directly, so lanes 2 and 3 are first brought down
        // there.
        const auto upper = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        const auto sample = [&run](std::uint64_t element) {
            return _mm_cvtsi32_si128(static_cast<int>(run.pixels[element]));
        };
        // SSE2 has no gather: each pixel is loaded singly, then paired up so that the store keeps
        // the run's order.
        const __m128i first = _mm_unpacklo_epi32(sample(low & 0xFFFFFFFF), sample(low >> 32));
        const __m128i second = _mm_unpacklo_epi32(sample(upper & 0xFFFFFFFF), sample(upper >> 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(first, second));
        x = _mm_add_epi32(x, stepX);
        y = _mm_sub_epi32(y, stepY);
    }
    return steps * 4;
}

// The target attribute lets this one function use AVX2 whatever the build's baseline, so it must
// run only where CpuHasAvx2 is true.
__attribute__((target("avx2"))) std::int64_t CopyTurnedSamplesAvx2(const TurnedRun& run) {
    if (!Fits(run)) return 0;
    const std::int64_t steps = run.count / 8;
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(Low(run.x))),
                                 _mm256_mullo_epi32(ramp, _mm256_set1_epi32(static_cast<int>(Low(run.dx)))));
    __m256i y = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(Low(run.y))),
                                 _mm256_mullo_epi32(ramp, _mm256_set1_epi32(static_cast<int>(Low(run.dy)))));
    const __m256i stepX = _mm256_set1_epi32(static_cast<int>(8 * Low(run.dx)));
    const __m256i stepY = _mm256_set1_epi32(static_cast<int>(8 * Low(run.dy)));
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m256i weights = _mm256_set1_epi32(run.width << 16 | 1);
    const auto* const base = reinterpret_cast<const int*>(run.pixels);
    std::uint32_t* out = run.target;
    for (std::int64_t s = 0; s < steps; ++s, out += 8) {
        const __m256i packed =
            _mm256_or_si256(_mm256_and_si256(y, high), _mm256_srli_epi32(x, 16));
        const __m256i index = _mm256_madd_epi16(packed, weights);
        // The gather's scale of 4 turns element indices into byte offsets of 32-bit pixels.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_i32gather_epi32(base, index, 4));
        x = _mm256_add_epi32(x, stepX);
        y = _mm256_sub_epi32(y, stepY);
    }
    // Four more of what is left, in the lanes' lower half (calling the SSE2
    // kernel from here would cost a switch out of AVX state).
    if (run.count - steps * 8 < 4) return steps * 8;
    // The loop has already moved x, y and out past the last full step, so the lower four lanes are
    // exactly the next samples. For a count of 14, eight go through the loop, four here, and 12 is
    // returned.
    const __m128i packed = _mm_or_si128(_mm_and_si128(_mm256_castsi256_si128(y), _mm256_castsi256_si128(high)),
                                        _mm_srli_epi32(_mm256_castsi256_si128(x), 16));
    const __m128i index = _mm_madd_epi16(packed, _mm256_castsi256_si128(weights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_i32gather_epi32(base, index, 4));
    return steps * 8 + 4;
}

bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

std::int64_t CopyTurnedSamples(const TurnedRun& run) {
    return CpuHasAvx2() ? CopyTurnedSamplesAvx2(run) : CopyTurnedSamplesSse2(run);
}

#else

// Answering 0 leaves the whole run to the caller's own loop.
std::int64_t CopyTurnedSamplesSse2(const TurnedRun&) {
    return 0;
}
std::int64_t CopyTurnedSamplesAvx2(const TurnedRun&) {
    return 0;
}
bool CpuHasAvx2() {
    return false;
}
std::int64_t CopyTurnedSamples(const TurnedRun&) {
    return 0;
}

#endif

}  // namespace mrth::tarnwick
