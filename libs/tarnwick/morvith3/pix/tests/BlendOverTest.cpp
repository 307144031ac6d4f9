#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixtestcard/ReferenceBlend.h"
#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/TurnedSamples.h"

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

// Each kernel over runs of up to five groups of eight at every start, each
// group opaque, empty, translucent or mixed by turns, and alphas at both
// ends: the results are over()'s, pixel for pixel.
TEST(BlendOver, EveryKernelEqualsEachPixel) {
    using Kernel = void (PreparedBlend::*)(std::uint32_t*, std::size_t) const;
    struct NamedKernel {
        const char* name;
        Kernel kernel;
    };
    std::vector<NamedKernel> kernels{{"sse2", &PreparedBlend::overSpanSse2},
                                     {"chosen", &PreparedBlend::overSpan}};
    if (CpuHasAvx2()) kernels.push_back({"avx2", &PreparedBlend::overSpanAvx2});
    // Group kinds: 0 opaque, 1 empty, 2 translucent, 3 mixed, 4 opaque but
    // for one pixel of alpha 254.
    const auto pixel = [](std::uint32_t kind, std::uint32_t n) -> std::uint32_t {
        const std::uint32_t rgb = (n * 0x1F3D5Bu) & 0xFFFFFFu;
        switch (kind) {
            case 0:
                return 0xFF000000u | rgb;
            case 1:
                return 0;
            case 2:
                return (n * 37 % 254 + 1) << 24 | rgb;
            case 3: {
                const std::uint32_t kinds[] = {0xFF000000u | rgb, 0, (n % 255) << 24 | rgb};
                return kinds[n * 7 % 3];
            }
            default:
                return (n % 8 == 5 ? 0xFE000000u : 0xFF000000u) | rgb;
        }
    };
    std::vector<std::uint32_t> row(48);
    for (const NamedKernel& k : kernels) {
        for (const std::uint32_t a : {1u, 2u, 96u, 128u, 253u, 254u}) {
            const PreparedBlend blend(0xC0FF10 ^ a * 0x10101u, a);
            for (std::uint32_t pattern = 0; pattern < 125; ++pattern) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const std::uint32_t group = static_cast<std::uint32_t>(i / 8);
                    std::uint32_t kind = pattern;
                    for (std::uint32_t g = 0; g < group % 3; ++g) kind /= 5;
                    row[i] = pixel(kind % 5, static_cast<std::uint32_t>(i) + pattern * 48);
                }
                for (std::size_t start = 0; start < 8; ++start) {
                    for (std::size_t count = 0; start + count <= row.size();
                         count += 1 + count / 9) {
                        std::vector<std::uint32_t> got = row;
                        std::vector<std::uint32_t> expected = row;
                        for (std::size_t i = start; i < start + count; ++i)
                            expected[i] = blend.over(row[i]);
                        (blend.*k.kernel)(got.data() + start, count);
                        ASSERT_EQ(got, expected)
                            << k.name << ", alpha " << a << ", pattern " << pattern << ", start "
                            << start << ", count " << count;
                    }
                }
            }
        }
    }
}

// The AVX2 kernel divides 65280 by the output alpha in floats and truncates:
// the same quotient as the table for every output alpha a blend can give.
TEST(BlendOver, FloatQuotientsEqualTheTable) {
    for (std::uint32_t outAlpha = 2; outAlpha <= 255; ++outAlpha) {
        const float quotient = 65280.0f / static_cast<float>(outAlpha);
        EXPECT_EQ(static_cast<std::uint32_t>(quotient), BlendQuotients[outAlpha]) << outAlpha;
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
