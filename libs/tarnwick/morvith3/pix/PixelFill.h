#pragma once
// One colour into a run of pixels, sixteen bytes a store. The plain loop
// stays scalar at -O2 (the compiler's cheap vectorising model will not add
// the tail loop), which left opaque fills at a quarter of memset's speed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// One colour into runs of any length, the short ones of small triangles
// most: sixteen (or eight) bytes a store, the last store overlapping the one
// before it in place of a tail loop. The colour is spread once for all runs.
class PixelRunFill {
public:
    explicit PixelRunFill(std::uint32_t value)
        : m_value(value)
#if defined(__SSE2__)
          ,
          m_four(_mm_set1_epi32(static_cast<int>(value)))
#endif
    {
    }

    void operator()(std::uint32_t* pixels, std::int32_t count) const {
#if defined(__SSE2__)
        if (count >= 4) {
            for (std::int32_t i = 4; i < count - 4; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), m_four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), m_four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + count - 4), m_four);
            return;
        }
        if (count >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), m_four);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + count - 2), m_four);
            return;
        }
        if (count == 1) pixels[0] = m_value;
#else
        if (count > 0) std::fill_n(pixels, count, m_value);
#endif
    }

private:
    std::uint32_t m_value;
#if defined(__SSE2__)
    __m128i m_four;
#endif
};

// Each pixel takes colour0 where its mask byte is 0 and colour1 elsewhere,
// four at a time.
inline void SelectPixels(std::uint32_t* pixels, const std::uint8_t* mask, std::size_t count,
                         std::uint32_t colour0, std::uint32_t colour1) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi32(static_cast<int>(colour0));
    const __m128i second = _mm_set1_epi32(static_cast<int>(colour1));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        std::int32_t four = 0;
        std::memcpy(&four, mask + i, sizeof four);
        const __m128i bytes =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        const __m128i takesFirst = _mm_cmpeq_epi32(bytes, zero);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(pixels + i),
            _mm_or_si128(_mm_and_si128(takesFirst, first), _mm_andnot_si128(takesFirst, second)));
    }
#endif
    for (; i < count; ++i) pixels[i] = mask[i] == 0 ? colour0 : colour1;
}

}  // namespace mrth::tarnwick
