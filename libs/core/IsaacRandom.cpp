/*
 * Init spreads four seed words over the 256-word memory through Mixer, then runs Generate for the
 * first batch. Generate rewrites the memory in place and leaves one result per word, carrying m_a,
 * m_b and m_c from batch to batch, so the output depends on the seed and on the number of batches
 * made.
 */
#include "core/IsaacRandom.h"

#include <algorithm>

namespace mrth {
namespace {

struct Mixer {
    std::uint32_t a, b, c, d, e, f, g, h;

    // clang-format off
    void Mix() {
        // Each line uses what the lines before it changed, so their order is part of the result.
        a ^= b << 11; d += a; b += c;
        b ^= c >> 2;  e += b; c += d;
        c ^= d << 8;  f += c; d += e;
        d ^= e >> 16; g += d; e += f;
        e ^= f << 10; h += e; f += g;
        f ^= g >> 4;  a += f; g += h;
        g ^= h << 8;  b += g; h += a;
        h ^= a >> 9;  c += h; a += b;
    }

    // Adds eight words of source to the mixer, mixes, and stores the mixer
    // into memory at the same place.
    void Fold(const std::uint32_t* source, std::uint32_t* memory) {
        a += source[0]; b += source[1]; c += source[2]; d += source[3];
        e += source[4]; f += source[5]; g += source[6]; h += source[7];
        Mix();
        memory[0] = a; memory[1] = b; memory[2] = c; memory[3] = d;
        memory[4] = e; memory[5] = f; memory[6] = g; memory[7] = h;
    }
    // clang-format on
};

}  // namespace

void IsaacRandom::Init(std::span<const std::uint32_t, 4> seed) {
    std::fill(std::begin(m_results), std::end(m_results), 0u);
    std::fill(std::begin(m_memory), std::end(m_memory), 0u);
    std::copy(seed.begin(), seed.end(), m_results);

    constexpr std::uint32_t GoldenRatio = 0x9e3779b9u;
    Mixer mixer{GoldenRatio, GoldenRatio, GoldenRatio, GoldenRatio,
                GoldenRatio, GoldenRatio, GoldenRatio, GoldenRatio};
    for (int i = 0; i < 4; ++i) mixer.Mix();
    for (std::uint32_t i = 0; i < BatchWords; i += 8) mixer.Fold(&m_results[i], &m_memory[i]);
    // The second pass feeds the memory back through the same running mixer, so the first words
    // come to depend on the last ones too.
    for (std::uint32_t i = 0; i < BatchWords; i += 8) mixer.Fold(&m_memory[i], &m_memory[i]);

    Generate();
    m_count = BatchWords;
}

void IsaacRandom::Generate() {
    // The counter enters b anew for each batch, so the state moves on even if the memory were to
    // repeat.
    m_c += 1;
    m_b += m_c;
    std::uint32_t a = m_a;
    std::uint32_t b = m_b;
    for (std::uint32_t i = 0; i < BatchWords; ++i) {
        switch (i & 3) {
            case 0:
                a ^= a << 13;
                break;
            case 1:
                a ^= a >> 6;
                break;
            case 2:
                a ^= a << 2;
                break;
            default:
                a ^= a >> 16;
                break;
        }
        const std::uint32_t x = m_memory[i];
        // The partner word lies half the memory away: for i = 0 it is word 128, not yet rewritten;
        // for i = 200 it is word 72, already rewritten in this batch.
        a += m_memory[(i + 128) & 255];
        const std::uint32_t y = m_memory[(x >> 2) & 255] + a + b;
        // Stored before the next lookup, which may pick this same word and must then see the new
        // value.
        m_memory[i] = y;
        b = m_memory[(y >> 10) & 255] + x;
        m_results[i] = b;
    }
    m_a = a;
    m_b = b;
}

}  // namespace mrth
