// Reads the world map of a builder cache folder (the sample world the local
// world serves: sampleworld --out FOLDER; the tests' content: cachebuilder
// --out FOLDER --loading) with the client's decoders and prints what each
// area holds; with --atlas writes the overlay shape masks of one tile size
// as a PNG file; with --draw the folder's first area and the builder-made
// area of the tests, whole, at 1, 4 and 8 pixels per tile, as
// DIR/AREA-N.png by the areas' internal names ("village", "fixtureland"),
// with the square image cache's figures after each; with --view what a
// W x H world-map component shows a player standing on the folder's first
// area's origin once it has loaded, as a PNG file.
//   worldmapinfo FOLDER [--atlas FILE] [--tile-size N] [--draw DIR]
//                       [--view FILE W H]
// N is 1..8 (the world map's pixels per tile), 8 by default; W and H are
// 1..2048.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cachebuilder/SampleCache.h"
#include "pixtestcard/TestCard.h"
#include "worldmapinfo/MaskAtlas.h"
#include "worldmapinfo/WorldMapPlayerView.h"
#include "worldmapinfo/WorldMapReport.h"
#include "worldmapinfo/WorldMapRig.h"

namespace {

constexpr long MaxViewSide = 2048;

int Usage() {
    std::fprintf(stderr,
                 "usage: worldmapinfo FOLDER [--atlas FILE] [--tile-size 1..8] [--draw DIR]\n"
                 "                    [--view FILE WIDTH HEIGHT]\n");
    return 2;
}

// The rig's area at each card size into folder/AREA-N.png.
int DrawAreas(mrth::test::WorldMapRig& rig, const std::string& folder) {
    if (!rig.load()) {
        std::fprintf(stderr, "worldmapinfo: area \"%s\" did not load\n", rig.areaName().c_str());
        return 1;
    }
    for (const std::int32_t size : mrth::test::CardPixelsPerTile) {
        const std::string path =
            folder + "/" + rig.areaName() + "-" + std::to_string(size) + ".png";
        const mrth::test::WorldMapImage image = rig.drawArea(size);
        if (mrth::test::WriteCardFile(path.c_str(), mrth::test::WorldMapImagePng(image),
                                      "worldmapinfo") != 0) {
            return 1;
        }
        std::printf("wrote \"%s\" at %d pixels per tile (%d x %d) to %s\n  %s\n",
                    rig.areaName().c_str(), size, image.width, image.height, path.c_str(),
                    mrth::test::SquareImageCacheReport().c_str());
    }
    return 0;
}

// A whole number in 1..most, or 0.
int Measure(const char* text, long most) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > most) return 0;
    return static_cast<int>(value);
}

int WriteView(mrth::test::WorldMapRig& rig, const std::string& path, int width, int height) {
    const mrth::test::WorldMapImage image = mrth::test::DrawPlayerView(rig, width, height);
    if (image.pixels.empty()) {
        std::fprintf(stderr, "worldmapinfo: area \"%s\" did not load\n", rig.areaName().c_str());
        return 1;
    }
    if (mrth::test::WriteCardFile(path.c_str(), mrth::test::WorldMapImagePng(image),
                                  "worldmapinfo") != 0) {
        return 1;
    }
    std::printf("wrote the %d x %d view of \"%s\" to %s\n", width, height,
                rig.areaName().c_str(), path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string folder = argv[1];
    std::string atlas;
    std::string drawFolder;
    std::string viewFile;
    int viewWidth = 0;
    int viewHeight = 0;
    int tileSize = 8;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--atlas") {
            atlas = argv[++i];
        } else if (arg == "--draw") {
            drawFolder = argv[++i];
        } else if (arg == "--view") {
            if (i + 3 >= argc) return Usage();
            viewFile = argv[++i];
            viewWidth = Measure(argv[++i], MaxViewSide);
            viewHeight = Measure(argv[++i], MaxViewSide);
            if (viewWidth == 0 || viewHeight == 0) return Usage();
        } else if (arg == "--tile-size") {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 1 || value > 8) return Usage();
            tileSize = static_cast<int>(value);
        } else {
            return Usage();
        }
    }

    mrth::test::SampleCache cache;
    std::string error;
    std::string report;
    if (!mrth::test::ReadSampleCache(folder, cache, error) ||
        !mrth::test::ReportWorldMap(cache, report, error)) {
        std::fprintf(stderr, "worldmapinfo: %s: %s\n", folder.c_str(), error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    if (!atlas.empty()) {
        if (mrth::test::WriteCardFile(atlas.c_str(), mrth::test::MaskAtlasPng(tileSize),
                                      "worldmapinfo") != 0) {
            return 1;
        }
        std::printf("wrote the %d-pixel mask atlas to %s\n", tileSize, atlas.c_str());
    }
    if (!viewFile.empty()) {
        const auto sample = mrth::test::WorldMapRig::FromCache(cache, error);
        if (!sample) {
            std::fprintf(stderr, "worldmapinfo: %s: %s\n", folder.c_str(), error.c_str());
            return 1;
        }
        if (WriteView(*sample, viewFile, viewWidth, viewHeight) != 0) return 1;
    }
    if (drawFolder.empty()) return 0;
    {
        const auto sample = mrth::test::WorldMapRig::FromCache(cache, error);
        if (!sample) {
            std::fprintf(stderr, "worldmapinfo: %s: %s\n", folder.c_str(), error.c_str());
            return 1;
        }
        if (DrawAreas(*sample, drawFolder) != 0) return 1;
    }
    mrth::test::WorldMapRig fixture;
    return DrawAreas(fixture, drawFolder);
}
