#pragma once
// A drawn scene as a picture: the camera's view of a scene through the
// software scene renderer, and the builder's sample region seen from above.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {
class Scene;
}

namespace mrth::test {

struct ViewCameraPose {
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
    std::int32_t height = 0;  // heights grow downward
    std::int32_t pitch = 0;   // 128..383
    std::int32_t yaw = 0;     // 0..2047
};

// ARGB pixels, width x height, black where nothing is drawn. Resets the
// process-wide visibility maps for this viewport.
std::vector<std::uint32_t> DrawSceneView(tarnwick::Scene& scene, const ViewCameraPose& pose,
                                         std::int32_t width, std::int32_t height);

// The sample region from a camera high over its middle, as a PNG file;
// empty when the region does not build.
std::vector<std::uint8_t> SampleRegionViewPng();

}  // namespace mrth::test
