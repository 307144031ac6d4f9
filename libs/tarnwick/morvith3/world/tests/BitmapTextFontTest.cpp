// The build-information overlay drawn with a bitmap font through the
// adapter to the shell's overlay font.
#include <gtest/gtest.h>

#include <set>

#include "cachebuilder/FontWriter.h"
#include "core/SharedArray.h"
#include "platform/BuildInfoOverlay.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/world/BitmapTextFont.h"

namespace mrth::tarnwick {
namespace {

TEST(BitmapTextFont, DrawsTheBuildInformationOverlay) {
    const test::SampleFontFiles files = test::SampleFont(0);
    const auto font = decodeFont(test::EncodeSpriteArchive(files.glyphs), files.metrics);
    ASSERT_NE(font, nullptr);
    constexpr std::int32_t Width = 320;
    constexpr std::int32_t Height = 120;
    auto raster = SharedArray<std::uint32_t>::Make(std::size_t{Width} * Height);
    SoftwarePixToolkit toolkit(raster, Width, Height);
    BitmapTextFont adapter(font, toolkit);
    EXPECT_EQ(adapter.LineHeight(), font->ascent() + font->descent());

    ClientBuildInfo info;
    info.frameWidth = Width;
    info.frameHeight = Height;
    DrawBuildInfo(info, Width, Height, &adapter);
    std::set<std::uint32_t> colours;
    std::int32_t firstInkRow = -1;
    for (std::int32_t y = 0; y < Height; ++y) {
        for (std::int32_t x = 0; x < Width; ++x) {
            const std::uint32_t pixel = raster[static_cast<std::size_t>(y * Width + x)];
            if (pixel == 0) continue;
            colours.insert(pixel);
            if (firstInkRow < 0) firstInkRow = y;
        }
    }
    // Yellow without a shadow; "server:" on the baseline at one line height
    // (6): its glyphs start at row 1, and their first rows are empty.
    EXPECT_EQ(colours, std::set<std::uint32_t>{0xFFFFFF00u});
    EXPECT_EQ(firstInkRow, 2);
}

}  // namespace
}  // namespace mrth::tarnwick
