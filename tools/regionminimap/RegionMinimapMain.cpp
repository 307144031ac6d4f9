// Builds the cache builder's sample region into a scene and writes its
// minimap as a PNG file:
//   regionminimap FILE
//       the image of its ground plane, 4 pixels a tile
//   regionminimap --frame FILE HUE LIGHTNESS YAW [FLAGX FLAGY]
//       the sample interface's minimap component as a user logged in to
//       the test content sees it: the palette a trial gives its client,
//       the floors built with the tint, turned by the yaw, with the walk
//       flag on the region tile when given
//   regionminimap --sample-frame FILE HUE LIGHTNESS YAW [FLAGX FLAGY]
//       the same of the sample world the local world serves by default:
//       its cache's region, sprites and marks
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"
#include "regionminimap/SampleMinimapFrame.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: regionminimap FILE\n"
                 "       regionminimap --frame FILE HUE LIGHTNESS YAW [FLAGX FLAGY]\n"
                 "       regionminimap --sample-frame FILE HUE LIGHTNESS YAW [FLAGX FLAGY]\n");
    return 2;
}

bool ParseInt(const char* text, std::int32_t& out) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < -100000 || value > 100000)
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool frameOption = argc >= 2 && (std::strcmp(argv[1], "--frame") == 0 ||
                                           std::strcmp(argv[1], "--sample-frame") == 0);
    if (argc == 2 && !frameOption) {
        const auto png = mrth::test::SampleRegionMinimapPng();
        if (png.empty()) {
            std::fprintf(stderr, "regionminimap: the sample region did not build\n");
            return 1;
        }
        return mrth::test::WriteCardFile(argv[1], png, "regionminimap");
    }
    if ((argc != 6 && argc != 8) || !frameOption) return Usage();
    const mrth::test::MinimapWorld world = std::strcmp(argv[1], "--sample-frame") == 0
                                               ? mrth::test::MinimapWorld::SampleWorld
                                               : mrth::test::MinimapWorld::TestContent;
    mrth::test::SampleRegionColours colours;
    colours.brightness = mrth::test::SampleMinimapBrightness;
    colours.paletteSeed = mrth::test::SampleMinimapPaletteSeed;
    mrth::tarnwick::FloorTint& tint = colours.tint;
    std::int32_t yaw = 0;
    std::int32_t flagX = 0;
    std::int32_t flagY = 0;
    if (!ParseInt(argv[3], tint.hueOffset) || !ParseInt(argv[4], tint.lightnessOffset) ||
        !ParseInt(argv[5], yaw) || (argc == 8 && (!ParseInt(argv[6], flagX) || !ParseInt(argv[7], flagY)))) {
        return Usage();
    }
    const auto png = mrth::test::SampleMinimapFramePng(colours, yaw, flagX, flagY, world);
    if (png.empty()) {
        std::fprintf(stderr, "regionminimap: the sample region did not build\n");
        return 1;
    }
    return mrth::test::WriteCardFile(argv[2], png, "regionminimap");
}
