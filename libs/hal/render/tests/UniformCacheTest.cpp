// The uniform value cache: changed or not, in blocks of sixteen words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "hal/render/UniformCache.h"

namespace mrth::render {
namespace {

TEST(UniformCache, SameValueIsNoChange) {
    UniformCache cache;
    EXPECT_TRUE(cache.SetInt(3, 1));
    EXPECT_FALSE(cache.SetInt(3, 1));
    EXPECT_TRUE(cache.SetInt(3, 2));
    EXPECT_FALSE(cache.SetInt(4, 0));  // unseen locations read as zeros

    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_TRUE(cache.SetVec4(7, colour));
    EXPECT_FALSE(cache.SetVec4(7, colour));
    const float nan[4] = {NAN, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(cache.SetVec4(8, nan));
    EXPECT_FALSE(cache.SetVec4(8, nan));  // compared as words

    cache.Clear();
    EXPECT_TRUE(cache.SetVec4(7, colour));
}

TEST(UniformCache, ArraysInBlocksOfSixteenWords) {
    struct Case {
        const char* name;
        std::uint32_t words;
        std::uint32_t changedWord;  // a word to change afterwards
        std::size_t blocks;
    };
    const Case cases[] = {
        {"one partial block", 5, 4, 1},
        {"one whole block", 16, 15, 1},
        {"a whole block and a partial one", 20, 17, 2},
        {"three whole blocks", 48, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UniformCache cache(true);
        std::vector<std::uint32_t> words(c.words);
        std::iota(words.begin(), words.end(), 1u);
        EXPECT_TRUE(cache.SetArray(10, c.words, words.data()));
        EXPECT_FALSE(cache.SetArray(10, c.words, words.data()));
        EXPECT_EQ(cache.BlockCount(), c.blocks);
        words[c.changedWord] += 100;
        EXPECT_TRUE(cache.SetArray(10, c.words, words.data()));
        EXPECT_FALSE(cache.SetArray(10, c.words, words.data()));
        // The block after the array's words keeps its own value.
        EXPECT_FALSE(cache.SetInt(static_cast<std::int32_t>(10 + c.blocks), 0));
    }
}

TEST(UniformCache, APartialBlockComparesOnlyItsWords) {
    UniformCache cache;
    const std::uint32_t full[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(cache.SetArray(0, 16, full));
    // The first four words again: the rest of the block is not compared.
    EXPECT_FALSE(cache.SetArray(0, 4, full));
    EXPECT_FALSE(cache.SetVec4(0, reinterpret_cast<const float*>(full)));
}

}  // namespace
}  // namespace mrth::render
