#pragma once
// One colour into a run of pixels, sixteen bytes a store. The plain loop
// stays scalar at -O2 (the compiler's cheap vectorising model will not add
// the tail loop), which left opaque fills at a quarter of memset's speed.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {

inline void FillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t value) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + 4), four);
    }
    for (; i < count; ++i) pixels[i] = value;
#else
    std::fill_n(pixels, count, value);
#endif
}

}  // namespace mrth::tarnwick
