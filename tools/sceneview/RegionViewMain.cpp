// regionview FILE: the builder's sample region, floors and locations, drawn
// through the software scene renderer, as a PNG.
// regionview --golden DIR: the golden views of the region view test,
// regionview0.png .. regionview2.png.
#include <cstdio>
#include <fstream>
#include <string>

#include "pixtestcard/TestCard.h"
#include "sceneview/RegionView.h"

namespace {

// A stream that failed to open ignores the write and stays failed, so the one test after it
// reports both a bad path and a failed write.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "regionview: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// Exits with 0 when the pictures are written, 1 when the region does not build or a file cannot be
// written, and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--golden") {
        for (int camera = 0; camera < mrth::test::SampleViewCameras; ++camera) {
            // The region is built anew for each camera. A failure ends the run at once and leaves
            // the pictures already written in place.
            const std::vector<std::uint32_t> pixels = mrth::test::SampleRegionViewPixels(
                camera, mrth::test::SampleViewWidth, mrth::test::SampleViewHeight);
            if (pixels.empty()) {
                std::fprintf(stderr, "regionview: the sample region does not build\n");
                return 1;
            }
            // The directory has to exist, since opening a file stream does not create it.
            const std::string path =
                std::string(argv[2]) + "/regionview" + std::to_string(camera) + ".png";
            if (!writeFile(path, mrth::test::ArgbPng(mrth::test::SampleViewWidth,
                                                     mrth::test::SampleViewHeight, pixels)))
                return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: regionview FILE | regionview --golden DIR\n");
        return 2;
    }
    // This picture is 512 x 334 and so differs from golden view 0, which has the same camera at
    // 320 x 200.
    const std::vector<std::uint8_t> png = mrth::test::SampleRegionViewPng();
    if (png.empty()) {
        std::fprintf(stderr, "regionview: the sample region does not build\n");
        return 1;
    }
    return writeFile(argv[1], png) ? 0 : 1;
}
