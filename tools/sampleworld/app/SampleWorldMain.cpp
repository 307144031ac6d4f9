// Writes the sample world's cache as a builder cache folder, which
// localworld --cache FOLDER serves:
//   sampleworld --out FOLDER
//   sampleworld --views FOLDER
// --views writes the village's views (village0.png, ...) as the software
// scene renderer draws them. A region.txt that does not make a region stops it with the file, line and
// column of the fault.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cachebuilder/SampleCache.h"
#include "pixtestcard/TestCard.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldViews.h"
#include "sceneview/CacheRegion.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: sampleworld --out <folder> | --views <folder>\n");
    return 2;
}

int WriteViews(const std::string& folder) {
    using namespace mrth::test;
    std::string error;
    const std::unique_ptr<CacheRegion> region = BuildSampleWorldRegion(error);
    if (!region) {
        std::fprintf(stderr, "sampleworld: %s\n", error.c_str());
        return 1;
    }
    for (int camera = 0; camera < SampleWorldViewCameras; ++camera) {
        const std::string path = folder + "/village" + std::to_string(camera) + ".png";
        const auto png = ArgbPng(SampleWorldViewWidth, SampleWorldViewHeight,
                                 SampleWorldViewPixels(*region, camera, SampleWorldViewWidth,
                                                       SampleWorldViewHeight));
        if (WriteCardFile(path.c_str(), png, "sampleworld") != 0) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string_view mode = argv[1];
    if (mode != "--out" && mode != "--views") return Usage();
    mrth::test::SampleCache cache;
    std::string error;
    if (!mrth::test::BuildSampleWorldCache(cache, error)) {
        std::fprintf(stderr, "sampleworld: %s\n", error.c_str());
        return 1;
    }
    if (mode == "--views") return WriteViews(argv[2]);
    if (!mrth::test::WriteSampleCache(cache, argv[2], error)) {
        std::fprintf(stderr, "sampleworld: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote the sample world: %zu archives, %zu groups and %zu files to %s\n",
                cache.archives.size(), cache.groups.size(), cache.files.size(), argv[2]);
    return 0;
}
