// The builder's sample region, floors and locations, drawn through the
// software scene renderer from three cameras, pixel for pixel against the
// committed golden images. After an intended change, rewrite them with
//   regionview --golden libs/tarnwick/morvith3/world/tests/golden
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixtestcard/TestCard.h"
#include "sceneview/RegionView.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::SampleViewHeight;
using mrth::test::SampleViewWidth;

TEST(RegionView, EachCameraEqualsItsGoldenImage) {
    for (int camera = 0; camera < mrth::test::SampleViewCameras; ++camera) {
        SCOPED_TRACE(camera);
        const std::string path = std::string(MRTH_SOURCE_DIR) +
                                 "/libs/tarnwick/morvith3/world/tests/golden/regionview" +
                                 std::to_string(camera) + ".png";
        const std::vector<std::uint32_t> view =
            mrth::test::SampleRegionViewPixels(camera, SampleViewWidth, SampleViewHeight);
        const std::vector<std::uint32_t> golden = mrth::test::PngArgb(
            mrth::test::ReadFileBytes(path), SampleViewWidth, SampleViewHeight);
        ASSERT_EQ(golden.size(), view.size()) << path;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < view.size(); ++i) {
            if (view[i] != golden[i] && differing++ < 5) {
                ADD_FAILURE() << "pixel (" << i % SampleViewWidth << ", " << i / SampleViewWidth
                              << ") " << std::hex << view[i] << " where the golden has "
                              << golden[i];
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
