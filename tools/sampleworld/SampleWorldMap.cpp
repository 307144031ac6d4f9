// The sample world's world map: one area over the region's four squares,
// made by the world-map encoders from the village's own terrain, locations
// and floor colours (WorldMapContent.h). Its centre is the player's start.
#include "cachebuilder/SampleRegion.h"
#include "sampleworld/SampleWorldKinds.h"
#include "tarnwick/morvith3/world/Coord.h"

namespace mrth::test {
namespace {

// The area's names and looks, and where its squares show on the map.
constexpr const char* AreaInternalName = "village";
constexpr const char* AreaName = "Village";
constexpr std::int32_t BackgroundColour = 0x1E3246;
constexpr std::uint8_t DefaultZoom = 100;
constexpr std::int32_t DisplaySquareOffset = -30;

}  // namespace

void AddSampleWorldMap(const RegionMap& map, SampleWorldContent& content) {
    WorldMapSource source;
    source.internalName = AreaInternalName;
    source.name = AreaName;
    const RegionMap::Placement* start = map.first(RegionMark::Start);
    source.origin = tarnwick::Coord(0, SampleRegionBaseX + (start ? start->x : 0),
                                    SampleRegionBaseY + (start ? start->y : 0))
                        .packed();
    source.backgroundColour = BackgroundColour;
    source.defaultZoom = DefaultZoom;
    source.displayOffsetX = DisplaySquareOffset;
    source.displayOffsetY = DisplaySquareOffset;
    for (const SampleRegionSquare& region : SampleRegionSquares) {
        WorldMapSquareSource& square = source.squares.emplace_back();
        square.squareX = region.x;
        square.squareY = region.y;
        const SquareId id{region.x, region.y};
        if (const auto terrain = content.terrain.find(id); terrain != content.terrain.end())
            square.terrain = terrain->second;
        if (const auto placed = content.locations.find(id); placed != content.locations.end())
            square.locations = placed->second;
    }
    for (const auto& [id, underlay] : content.definitions.underlays) {
        if (underlay.rgb) source.underlayRgb[id] = *underlay.rgb;
    }
    for (const auto& [id, overlay] : content.definitions.overlays) {
        if (overlay.rgb) source.overlayRgb[id] = *overlay.rgb;
    }
    content.worldMap = BuildWorldMapArchives(source);
}

}  // namespace mrth::test
