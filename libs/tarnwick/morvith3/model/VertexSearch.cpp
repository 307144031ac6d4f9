/*
 * Finds the newest vertex with a given key and position by walking the table from its end.
 * FindVertex goes to FindVertexSse2, which on x86-64 tests blocks of sixteen keys and leaves the
 * rest to FindBelow, and elsewhere forwards to the plain search. Both give the same answer,
 * because blocks, candidates within a block and the rest are all taken from high index to low.
 */
#include "tarnwick/morvith3/model/VertexSearch.h"

#include <bit>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {
namespace {

bool Matches(const VertexTable& table, std::size_t v, std::int32_t x, std::int32_t y,
             std::int32_t z) {
    return table.x[v] == x && table.y[v] == y && table.z[v] == z;
}

// Bit i of candidates: vertex from + i has the key. The last whose
// position matches, or -1.
std::int32_t LastOf(const VertexTable& table, std::size_t from, std::uint32_t candidates,
                    std::int32_t x, std::int32_t y, std::int32_t z) {
    while (candidates != 0) {
        // The highest set bit is the newest candidate: with from 16 and bits 3 and 6 set, vertex
        // 22 is tried before 19.
        const int bit = 31 - std::countl_zero(candidates);
        const std::size_t v = from + static_cast<std::size_t>(bit);
        if (Matches(table, v, x, y, z)) return static_cast<std::int32_t>(v);
        candidates &= ~(std::uint32_t{1} << bit);
    }
    return -1;
}

// The vertices below end, newest first.
std::int32_t FindBelow(const VertexTable& table, std::size_t end, std::uint32_t key, std::int32_t x,
                       std::int32_t y, std::int32_t z) {
    while (end > 0) {
        // Lowered before use because end is exclusive; the unsigned index then never passes below
        // 0.
        --end;
        if (table.keys[end] == key && Matches(table, end, x, y, z)) {
            return static_cast<std::int32_t>(end);
        }
    }
    return -1;
}

}  // namespace

std::int32_t FindVertexPlain(const VertexTable& table, std::uint32_t key, std::int32_t x,
                             std::int32_t y, std::int32_t z) {
    return FindBelow(table, table.count, key, x, y, z);
}

#if defined(__x86_64__)

std::int32_t FindVertexSse2(const VertexTable& table, std::uint32_t key, std::int32_t x,
                            std::int32_t y, std::int32_t z) {
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(key));
    std::size_t end = table.count;
    // Sixteen keys a step; the lanes' masks are gathered only on a hit.
    for (; end >= 16; end -= 16) {
        // With 40 vertices the blocks are 24-39 and 8-23, and vertices 0-7 go to FindBelow.
        const std::size_t from = end - 16;
        const auto* const at = reinterpret_cast<const __m128i*>(table.keys + from);
        const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(at), wanted);
        const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), wanted);
        const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(at + 2), wanted);
        const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), wanted);
        const __m128i any = _mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3));
        if (_mm_movemask_epi8(any) == 0) continue;
        const auto lanes = [](__m128i equal) {
            return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal)));
        };
        // Each mask has four bits, shifted by its place in the block, so a match in lane 1 of e2
        // becomes bit 9, vertex from + 9.
        const std::uint32_t candidates =
            lanes(e0) | lanes(e1) << 4 | lanes(e2) << 8 | lanes(e3) << 12;
        const std::int32_t found = LastOf(table, from, candidates, x, y, z);
        // Equal keys at other positions are no match, so the walk goes on to older blocks.
        if (found >= 0) return found;
    }
    return FindBelow(table, end, key, x, y, z);
}

#else

std::int32_t FindVertexSse2(const VertexTable& table, std::uint32_t key, std::int32_t x,
                            std::int32_t y, std::int32_t z) {
    return FindVertexPlain(table, key, x, y, z);
}

#endif

std::int32_t FindVertex(const VertexTable& table, std::uint32_t key, std::int32_t x, std::int32_t y,
                        std::int32_t z) {
    return FindVertexSse2(table, key, x, y, z);
}

}  // namespace mrth::tarnwick
