#include "tarnwick/morvith3/pix/NonZeroPixels.h"

#include "tarnwick/morvith3/pix/TurnedSamples.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {

void CopyNonZeroPixelsScalar(const std::uint32_t* source, std::uint32_t* target,
                             std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (source[i] != 0) target[i] = source[i];
    }
}

// A run that is not a whole number of groups ends with one more group laid
// over the last pixels. Its result is worked out from the destination as it
// was before anything was stored (the pixels it shares with the last whole
// group get the same values either way) and stored after the loop: loading
// it after that group's store would wait for the store to retire.

#if defined(__SSE2__)

void CopyNonZeroPixelsSse2(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    if (count < 4) {
        CopyNonZeroPixelsScalar(source, target, count);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const auto merged = [zero](__m128i s, __m128i d) {
        const __m128i clear = _mm_cmpeq_epi32(s, zero);
        return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, s));
    };
    const std::size_t lastAt = count - 4;
    const __m128i last = merged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + lastAt)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + lastAt)));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        auto* const out = reinterpret_cast<__m128i*>(target + i);
        const int clear = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(s, zero)));
        // Runs with no transparent pixel (most of an interface sprite) are
        // stored without reading the destination; clear ones are left.
        if (clear == 0) {
            _mm_storeu_si128(out, s);
        } else if (clear != 0xF) {
            _mm_storeu_si128(out, merged(s, _mm_loadu_si128(out)));
        }
    }
    if (i != count) _mm_storeu_si128(reinterpret_cast<__m128i*>(target + lastAt), last);
}

#else

void CopyNonZeroPixelsSse2(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    CopyNonZeroPixelsScalar(source, target, count);
}

#endif

#if defined(__x86_64__)

__attribute__((target("avx2"))) void CopyNonZeroPixelsAvx2(const std::uint32_t* source,
                                                           std::uint32_t* target,
                                                           std::size_t count) {
    if (count < 8) {
        // Four at a time in the lower lanes (calling the SSE2 kernel from
        // here would cost a switch out of AVX state).
        if (count < 4) {
            CopyNonZeroPixelsScalar(source, target, count);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstSource = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i lastSource =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + count - 4));
        const __m128i first =
            _mm_blendv_epi8(firstSource, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target)),
                            _mm_cmpeq_epi32(firstSource, zero));
        const __m128i last = _mm_blendv_epi8(
            lastSource, _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + count - 4)),
            _mm_cmpeq_epi32(lastSource, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + count - 4), last);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const std::size_t lastAt = count - 8;
    const __m256i lastSource =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + lastAt));
    const __m256i last = _mm256_blendv_epi8(
        lastSource, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + lastAt)),
        _mm256_cmpeq_epi32(lastSource, zero));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        auto* const out = reinterpret_cast<__m256i*>(target + i);
        // Every group merged, without a branch: the test that would spare
        // an opaque group its load costs more than the load.
        _mm256_storeu_si256(
            out, _mm256_blendv_epi8(s, _mm256_loadu_si256(out), _mm256_cmpeq_epi32(s, zero)));
    }
    if (i != count) _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + lastAt), last);
}

void CopyNonZeroPixels(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    if (CpuHasAvx2()) {
        CopyNonZeroPixelsAvx2(source, target, count);
    } else {
        CopyNonZeroPixelsSse2(source, target, count);
    }
}

#else

void CopyNonZeroPixelsAvx2(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    CopyNonZeroPixelsSse2(source, target, count);
}

void CopyNonZeroPixels(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    CopyNonZeroPixelsSse2(source, target, count);
}

#endif

}  // namespace mrth::tarnwick
