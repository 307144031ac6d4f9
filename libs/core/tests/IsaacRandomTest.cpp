/*
 * Compares the ISAAC generator with a stored output for the all-zero seed and checks that seed
 * words matter. Init seeds the generator and already makes one batch of 256 words; Next hands a
 * batch out from the highest index down and makes a new one when none remain.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "core/IsaacRandom.h"

namespace mrth {
namespace {

// Two batches after the one Init generates, each in index order; made by
// tools/fixtures/make_isaac_fixture.py.
std::vector<std::uint32_t> LoadZeroSeedVectors() {
    // A file that cannot be opened gives an empty vector, which the caller's size check turns into
    // a failure.
    std::ifstream in(MRTH_SOURCE_DIR "/tools/fixtures/isaac_zero_seed.txt");
    std::vector<std::uint32_t> words;
    std::uint32_t word = 0;
    while (in >> std::hex >> word) words.push_back(word);
    return words;
}

TEST(IsaacRandom, ZeroSeedGivesPublishedOutputFromResult255Down) {
    const auto vectors = LoadZeroSeedVectors();
    ASSERT_EQ(vectors.size(), 512u);
    EXPECT_EQ(vectors.front(), 0xf650e4c8u);

    auto random = std::make_unique<IsaacRandom>();
    const std::array<std::uint32_t, 4> seed{};
    random->Init(seed);
    EXPECT_EQ(random->Remaining(), 256u);
    for (int i = 0; i < 256; ++i) random->Next();  // the batch Init made
    EXPECT_EQ(random->Remaining(), 0u);

    for (std::size_t batch = 0; batch < 2; ++batch) {
        for (std::size_t i = 0; i < 256; ++i) {
            // The file is in index order but draws run backwards: batch 0 starts at word 255,
            // batch 1 at word 511.
            const std::uint32_t expected = vectors[batch * 256 + 255 - i];
            ASSERT_EQ(random->Next(), expected) << "batch " << batch << " take " << i;
        }
    }
}

TEST(IsaacRandom, SeedWordsChangeTheStream) {
    auto zero = std::make_unique<IsaacRandom>();
    auto one = std::make_unique<IsaacRandom>();
    const std::array<std::uint32_t, 4> zeroSeed{};
    const std::array<std::uint32_t, 4> otherSeed{0, 0, 0, 1};
    zero->Init(zeroSeed);
    one->Init(otherSeed);
    int same = 0;
    // 300 draws run past the first 256, so a regenerated batch is compared too; a few chance
    // matches are tolerated.
    for (int i = 0; i < 300; ++i) same += zero->Next() == one->Next();
    EXPECT_LT(same, 3);
}

}  // namespace
}  // namespace mrth
