// The sample world's world map: one area over the region's four squares,
// made by the world-map encoders from the village's own terrain, locations
// and floor colours (WorldMapContent.h). Its centre is the player's start.
// The area's own elements name it and mark the well and the cottage's
// door, with icons painted here (the minimap shows none of them: no
// location names an element).
#include <cstdlib>

#include "cachebuilder/SampleRegion.h"
#include "sampleworld/SampleWorldIds.h"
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

using MapIds = SampleWorldIds::WorldMap;

// Label sizes (the world map's fonts 3, 4 and 5) and colours.
constexpr std::uint8_t SmallLabel = 0;
constexpr std::uint8_t MediumLabel = 1;
constexpr std::uint8_t LargeLabel = 2;
constexpr std::uint32_t NameColour = 0xFFFFFF;
constexpr std::uint32_t WellColour = 0x80E0FF;
constexpr std::uint32_t CottageColour = 0xFFE080;
// The area's name hangs this many tiles south of the player's start,
// clear of the cottage.
constexpr std::int32_t NameRise = -8;
// Icons stand on their anchor (vertical alignment 2), so that their labels
// hang below them.
constexpr std::uint8_t StandOnAnchor = 2;
constexpr std::uint32_t IconSide = 9;

// A round icon: a ring of the edge colour round a disc of the fill.
SpriteArchiveLayout RoundIcon(std::uint32_t fill, std::uint32_t edge) {
    constexpr auto centre = static_cast<std::int32_t>(IconSide / 2);
    return ShadedSprite(IconSide, IconSide, {fill, edge}, [](std::uint32_t x, std::uint32_t y) {
        const std::int32_t dx = static_cast<std::int32_t>(x) - centre;
        const std::int32_t dy = static_cast<std::int32_t>(y) - centre;
        const std::int32_t d2 = dx * dx + dy * dy;
        if (d2 > centre * centre) return std::uint8_t{0};
        return static_cast<std::uint8_t>(d2 >= (centre - 1) * (centre - 1) ? 2 : 1);
    });
}

// A house: a roof triangle over a square wall.
SpriteArchiveLayout HouseIcon(std::uint32_t wall, std::uint32_t roof) {
    constexpr auto middle = static_cast<std::int32_t>(IconSide / 2);
    return ShadedSprite(IconSide, IconSide, {wall, roof}, [](std::uint32_t x, std::uint32_t y) {
        const auto row = static_cast<std::int32_t>(y);
        if (row > middle) return static_cast<std::uint8_t>(x > 0 && x + 1 < IconSide ? 1 : 0);
        return static_cast<std::uint8_t>(
            std::abs(static_cast<std::int32_t>(x) - middle) <= row ? 2 : 0);
    });
}

void AddElementTypes(SampleWorldContent& content) {
    std::map<std::int32_t, MapElementRecord>& types = content.definitions.mapElements;
    MapElementRecord& name = types[MapIds::VillageElement];
    name.name = AreaName;
    name.textColour = NameColour;
    name.textSize = LargeLabel;
    MapElementRecord& well = types[MapIds::WellElement];
    well.spriteId = MapIds::WellSprite;
    well.name = "Well";
    well.textColour = WellColour;
    well.textSize = SmallLabel;
    well.opcode30Value = StandOnAnchor;
    MapElementRecord& cottage = types[MapIds::CottageElement];
    cottage.spriteId = MapIds::CottageSprite;
    cottage.name = "Cottage";
    cottage.textColour = CottageColour;
    cottage.textSize = MediumLabel;
    cottage.opcode30Value = StandOnAnchor;
    content.sprites[MapIds::WellSprite] = RoundIcon(0x3070E0, 0xF0F0F0);
    content.sprites[MapIds::CottageSprite] = HouseIcon(0xE8E0C8, 0xA04020);
}

// The area's elements at their marks' world tiles.
void AddElements(const RegionMap& map, WorldMapSource& source) {
    const auto at = [&source](std::int32_t element, const RegionMap::Placement& mark,
                              std::int32_t rise) {
        source.elements.push_back(
            {element, 0, SampleRegionBaseX + mark.x, SampleRegionBaseY + mark.y + rise, false});
    };
    if (const RegionMap::Placement* start = map.first(RegionMark::Start))
        at(MapIds::VillageElement, *start, NameRise);
    if (const RegionMap::Placement* well = map.first(RegionMark::Well))
        at(MapIds::WellElement, *well, 0);
    if (const RegionMap::Placement* door = map.first(RegionMark::Door))
        at(MapIds::CottageElement, *door, 0);
}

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
    AddElementTypes(content);
    AddElements(map, source);
    content.worldMap = BuildWorldMapArchives(source);
}

}  // namespace mrth::test
