// The start-up tables: uniform component counts, style-key hashes and the
// noise permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "hal/render/ShaderUtils.h"
#include "tarnwick/morvith3/gpu/RendererStartupTables.h"

namespace mrth::tarnwick {
namespace {

TEST(RendererStartupTablesTest, UniformTypeSet) {
    const auto& set = RendererStartupTables::Instance().uniformTypes();
    EXPECT_EQ(set.size(), 22u);
    // The keys are OpenGL type enums and the values are component counts: a mat4 has 4 * 4 = 16.
    // Images and samplers count as 1, since such a uniform holds a single unit number.
    EXPECT_EQ(set.at(0x8B5C), 16);  // mat4
    EXPECT_EQ(set.at(0x8B5B), 9);   // mat3
    EXPECT_EQ(set.at(0x8B5A), 4);   // mat2
    EXPECT_EQ(set.at(0x904D), 1);   // image
    EXPECT_EQ(set.at(0x9063), 1);   // unsigned image
    EXPECT_EQ(set.at(0x8DD2), 1);   // unsigned sampler
    EXPECT_EQ(set.at(0x8DC8), 4);
    // Entries are ordered by their type value, with the component count following it in the pair.
    EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
    // A type listed again keeps its first pair.
    const std::pair<std::uint32_t, std::int32_t> twice[] = {{0x1406, 1}, {0x1406, 7}, {0x1404, 2}};
    const auto built = render::ShaderUtils::BuildUniformTypeSet(twice);
    // Three pairs go in and two come out, with 0x1406 keeping the count 1 and not the later 7.
    EXPECT_EQ(built.size(), 2u);
    EXPECT_EQ(built.at(0x1406), 1);
}

TEST(RendererStartupTablesTest, StyleKeys) {
    const std::vector<std::string> keys = RendererStartupTables::StyleKeys();
    ASSERT_EQ(keys.size(), RendererStartupTables::StyleKeyCount);
    // Positions matter as well as names: styleKeyHashes uses the same indices, so moving a key
    // moves its hash with it.
    EXPECT_EQ(keys[172], "panel.spacing");
    EXPECT_EQ(keys[173], "grid.spacing");
    EXPECT_EQ(keys[0], "button.tint.rgb");
    EXPECT_EQ(keys[24], "check.tint.rgb");
    EXPECT_EQ(keys[46], "list.tint.rgb");
    EXPECT_EQ(keys[119], "input.tint.rgb");
    // Only two keys stand outside the four widget families.
    std::size_t outside = 0;
    for (const std::string& key : keys) {
        const bool family = key.starts_with("button.") || key.starts_with("check.") ||
                            key.starts_with("list.") || key.starts_with("input.");
        // The dot in each prefix keeps a key that merely begins with the same letters out of a
        // family. The two left over are the spacing keys at 172 and 173.
        outside += family ? 0 : 1;
    }
    EXPECT_EQ(outside, 2u);
    // "list.button.sprite" has only its rgb and alpha keys.
    std::vector<std::string> listButton;
    for (const std::string& key : keys)
        if (key.starts_with("list.button.sprite")) listButton.push_back(key);
    EXPECT_EQ(listButton, (std::vector<std::string>{"list.button.sprite", "list.button.sprite.rgb",
                                                    "list.button.sprite.alpha"}));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Equal strings are neighbours after sorting, so finding no equal pair proves that each key
    // occurs once.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    const std::vector<std::int32_t>& hashes = RendererStartupTables::Instance().styleKeyHashes();
    ASSERT_EQ(hashes.size(), keys.size());
    EXPECT_EQ(hashes[172], 1581693529);
    EXPECT_EQ(hashes[173], -1246570085);
    EXPECT_EQ(hashes[0], -505232746);
}

TEST(RendererStartupTablesTest, StyleKeyHash) {
    EXPECT_EQ(RendererStartupTables::HashStyleKey(""), 0);
    // The hash starts at 0 and for each byte becomes hash * 31 + byte, kept to 32 signed bits.
    // Longer keys wrap, which is how negative values arise.
    EXPECT_EQ(RendererStartupTables::HashStyleKey("a"), 'a');
    EXPECT_EQ(RendererStartupTables::HashStyleKey("panel.spacing"), 1581693529);
    EXPECT_EQ(RendererStartupTables::HashStyleKey("grid.spacing"), -1246570085);
    EXPECT_EQ(RendererStartupTables::HashStyleKey("button.tint.rgb"), -505232746);
    // Bytes above 127 count as negative.
    EXPECT_EQ(RendererStartupTables::HashStyleKey("\xE9"), -23);
    EXPECT_EQ(RendererStartupTables::HashStyleKey("a\xE9"), 31 * 'a' - 23);
}

TEST(RendererStartupTablesTest, Permutation) {
    const auto& table = RendererStartupTables::Instance().permutation();
    std::vector<std::int32_t> first(table.begin(), table.begin() + 256);
    std::vector<std::int32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    // Sorting to 0..255 shows that each value occurs exactly once.
    EXPECT_EQ(sorted, identity);
    // The second half repeats the first, so an index up to 511, such as the sum of two byte
    // values, can be looked up without wrapping it.
    EXPECT_EQ(std::vector<std::int32_t>(table.begin() + 256, table.end()), first);
    std::vector<std::uint8_t> bytes(first.begin(), first.end());
    // The values fit a byte, so narrowing loses nothing. The checksum pins their order, which the
    // sorted comparison cannot see.
    EXPECT_EQ(Crc32(bytes.data(), bytes.size()), 0x249D1776u);
    EXPECT_EQ(first[0], 151);
    EXPECT_EQ(first[9], 95);
    EXPECT_EQ(first[255], 180);
    EXPECT_EQ(first[246], 243);
}

}  // namespace
}  // namespace mrth::tarnwick
