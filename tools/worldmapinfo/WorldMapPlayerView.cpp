/*
 * Runs a world map over a rig's archives in two bounded loops, first loading ticks and then
 * frames, and returns the pixels of the last frame drawn. The host carries the player's position,
 * set once to the area's origin, and both loops hand it to the map before each step. An area that
 * is missing, or not ready within the tick limit, gives an image without pixels, which is what a
 * caller tests for.
 */
#include "worldmapinfo/WorldMapPlayerView.h"

#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"
#include "worldmapinfo/WorldMapViewFixture.h"

namespace mrth::test {
namespace {

// Ticks of loading steps at most; frames after the load at most (a
// square's files arrive a frame after they are asked).
constexpr std::int32_t MaxTicks = 16;
constexpr std::int32_t MaxFrames = 16;

}  // namespace

WorldMapImage DrawPlayerView(WorldMapRig& rig, std::int32_t width, std::int32_t height) {
    using tarnwick::WorldMap;
    WorldMapImage image;
    // Declared before the map that is built over it, so the host is still there when the map is
    // destroyed.
    FixtureWorldMapHost host;
    host.textureSource = rig.textures();
    WorldMap map(host);
    InitWorldMapOverRig(map, rig);
    const WorldMap::Area& area = map.getCurrentArea();
    if (!area) return image;
    const tarnwick::Coord& origin = area->origin();
    host.playerPlane = origin.plane;
    host.playerX = origin.x;
    host.playerY = origin.y;
    for (std::int32_t tick = 0; tick < MaxTicks && !map.isLoaderReady(); ++tick) {
        map.jumpToArea(host.playerPlane, host.playerX, host.playerY, false);
        (void)map.getLoadingProgress();
    }
    if (!map.isLoaderReady()) return image;

    auto pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(width) *
                                                   static_cast<std::size_t>(height));
    tarnwick::SoftwarePixToolkit toolkit(pixels, width, height);
    const tarnwick::SquareImageCache& cache = tarnwick::SquareImageCache::instance();
    for (std::int32_t frame = 0; frame < MaxFrames; ++frame) {
        map.jumpToArea(host.playerPlane, host.playerX, host.playerY, false);
        // The count belongs to the shared cache, so only its change over one draw tells whether
        // this frame painted a square.
        const std::uint64_t painted = cache.statistics().puts;
        map.draw(0, 0, width, height, frame, toolkit);
        map.ageCache();
        // The first frame may paint nothing merely because its files are still to come, so it does
        // not end the loop.
        if (frame > 0 && cache.statistics().puts == painted) break;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels.data(), pixels.data() + pixels.size());
    return image;
}

}  // namespace mrth::test
