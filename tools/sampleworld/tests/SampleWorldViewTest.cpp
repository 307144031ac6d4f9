// The village through the software scene renderer from its two fixed
// cameras, pixel for pixel against the committed golden images. After an
// intended change, MRTH_UPDATE_GOLDEN=1 rewrites them (and the test passes),
// for reviewing the change in the images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pixtestcard/TestCard.h"
#include "sampleworld/SampleWorldViews.h"
#include "sceneview/CacheRegion.h"
#include "testsupport/FileBytes.h"

namespace mrth::test {
namespace {

// Builds the region once and draws every camera from it. A pixel mismatch is reported without
// ending the loop, so the remaining cameras are still compared, while a failed ASSERT ends the
// whole test.
TEST(SampleWorldView, EachCameraEqualsItsGoldenImage) {
    std::string error;
    const std::unique_ptr<CacheRegion> region = BuildSampleWorldRegion(error);
    ASSERT_NE(region, nullptr) << error;
    const char* const update = std::getenv("MRTH_UPDATE_GOLDEN");
    for (int camera = 0; camera < SampleWorldViewCameras; ++camera) {
        SCOPED_TRACE(camera);
        const std::string path = std::string(MRTH_SOURCE_DIR) +
                                 "/tools/sampleworld/tests/golden/village" +
                                 std::to_string(camera) + ".png";
        const std::vector<std::uint32_t> view = SampleWorldViewPixels(
            *region, camera, SampleWorldViewWidth, SampleWorldViewHeight);
        ASSERT_EQ(view.size(), static_cast<std::size_t>(SampleWorldViewWidth) * SampleWorldViewHeight);
        // Only the exact value 1 rewrites the images; unset, empty or 0 compares as usual. The
        // null check must come first, since a std::string cannot be built from a null pointer.
        if (update != nullptr && std::string(update) == "1") {
            EXPECT_EQ(WriteCardFile(path.c_str(),
                                    ArgbPng(SampleWorldViewWidth, SampleWorldViewHeight, view),
                                    "SampleWorldView"),
                      0);
            continue;
        }
        const std::vector<std::uint32_t> golden =
            PngArgb(ReadFileBytes(path), SampleWorldViewWidth, SampleWorldViewHeight);
        // The loop below indexes both vectors by the view's size, so unequal sizes must stop here.
        ASSERT_EQ(golden.size(), view.size()) << path;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < view.size(); ++i) {
            // The count rises on each difference but only the first five are printed: 12 wrong
            // pixels give five messages, and the check after the loop reports 12.
            if (view[i] != golden[i] && differing++ < 5) {
                ADD_FAILURE() << "pixel (" << i % SampleWorldViewWidth << ", "
                              << i / SampleWorldViewWidth << ") " << std::hex << view[i]
                              << " where the golden has " << golden[i];
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
}  // namespace mrth::test
