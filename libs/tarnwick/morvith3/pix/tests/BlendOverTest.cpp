#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixtestcard/ReferenceBlend.h"
#include "tarnwick/morvith3/pix/BlendOver.h"

namespace mrth::tarnwick {
namespace {

TEST(BlendOver, PackedChannelsEqualThePerChannelRule) {
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF00FF, 0x01FE80};
    const std::uint32_t destinations[] = {0x000000, 0xFFFFFF, 0xFF00FF, 0x00FF00,
                                          0x7F8081, 0x01FE02, 0x123456, 0xFEDCBA};
    for (std::uint32_t a = 1; a <= 254; ++a) {
        for (const std::uint32_t c : colours) {
            for (std::uint32_t destAlpha = 0; destAlpha <= 255; ++destAlpha) {
                for (const std::uint32_t rgb : destinations) {
                    const std::uint32_t d = destAlpha << 24 | rgb;
                    const std::uint32_t blended = BlendOver(d, c, a);
                    // A plain test first: two million blends are checked.
                    if (blended != test::ReferenceBlendOver(d, c, a) || blended >> 24 < a) {
                        FAIL() << std::hex << "d " << d << " c " << c << " a " << std::dec << a
                               << ": " << std::hex << blended;
                    }
                }
            }
        }
    }
}

// Runs of every length up to 11 at every start, mixing opaque, empty and
// translucent destinations, so that blocks of four go each way.
TEST(BlendOver, SpanEqualsEachPixel) {
    const std::uint32_t kinds[] = {0xFF000000, 0xFFFFFFFF, 0xFF7F8081, 0, 0x80123456, 0x01FEDCBA};
    std::vector<std::uint32_t> row(16);
    for (const std::uint32_t a : {1u, 77u, 128u, 254u}) {
        const PreparedBlend blend(0xC0FF10, a);
        for (std::uint32_t pattern = 0; pattern < 400; ++pattern) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto n = static_cast<std::uint32_t>(i);
                // Every fourth run is opaque throughout, in distinct colours.
                row[i] = pattern % 4 == 0
                             ? 0xFF000000u | ((n * 0x1F3D5Bu + pattern * 0x010203u) & 0xFFFFFFu)
                             : kinds[(pattern * 7 + n * (pattern % 5 == 0 ? 0 : pattern % 3 + 1)) %
                                     std::size(kinds)];
            }
            const std::size_t start = pattern % 5;
            const std::size_t count = pattern % 12;
            std::vector<std::uint32_t> expected = row;
            for (std::size_t i = start; i < start + count; ++i) expected[i] = blend.over(row[i]);
            blend.overSpan(row.data() + start, count);
            ASSERT_EQ(row, expected) << "alpha " << a << " pattern " << pattern;
        }
    }
}

TEST(BlendOver, WorkedCases) {
    // Over an opaque destination the output is opaque and q = 256.
    EXPECT_EQ(BlendOver(0xFF000000, 0xFFFFFF, 254), 0xFFFDFDFDu);  // 255 x 254 / 256
    EXPECT_EQ(BlendOver(0xFFFFFFFF, 0x000000, 1), 0xFFFCFCFCu);    // 255 x 253 / 256
    // Over empty: the colour with alpha a, with the shortcut; without it the
    // colour scaled by a / 256 and stretched back by q.
    EXPECT_EQ(BlendOver(0, 0xFF123456, 77), 0x4D123456u);
    EXPECT_EQ(BlendOverFilled(0, 0xFFFFFF, 128), 0x81FBFBFBu);  // 127 x (65280 / 129) / 256
}

}  // namespace
}  // namespace mrth::tarnwick
