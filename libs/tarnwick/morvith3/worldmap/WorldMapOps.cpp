#include "tarnwick/morvith3/worldmap/WorldMapOps.h"

#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t SquareMask = 0x3FFFFFF;  // 26 bits
constexpr std::uint32_t OpSquareTiles = WorldmapAreaMetadata::SquareTiles;

// Arguments a failed pop gave are not acted on.
bool WorldMapArgumentsPopped(const ScriptVM& vm) {
    // Called after an op's last pop, so that one test covers all of its arguments.
    return vm.status.Code() == 0;
}

Coord PopCoord(ScriptVM& vm) {
    return Coord::fromPacked(vm.popInt());
}

// Square bounds in tiles, wrapping as 32-bit arithmetic does: the bounds of
// an area without sub-areas are the "none yet" extremes.
std::int32_t Tiles(std::uint32_t squares, std::uint32_t extra) {
    // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be.
    return static_cast<std::int32_t>(squares * OpSquareTiles + extra);
}

void PushElement(ScriptVM& vm, const WorldMap::ElementHandle& element) {
    // Two values in either case, the id first, so the display coordinate ends up on top of the
    // stack.
    vm.pushInt(element ? element->getElementId() : -1);
    vm.pushInt(element ? element->m_displayCoord.packed() : -1);
}

// The local player's tile; no tile without a player.
Coord PlayerTile(WorldMap& worldMap) {
    Coord tile;
    // The tile's fields count only when the host returns true; otherwise they are dropped for
    // NoCoord, which callers test with isNone.
    if (!worldMap.host().localPlayerTile(tile.plane, tile.x, tile.y)) return NoCoord;
    return tile;
}

// Ops 6600-6623: areas, the view and coordinates.
ScriptOpResult AreaOp(ScriptVM& vm, WorldMap& worldMap, std::int32_t opcode) {
    switch (opcode) {
        case 6600:
            // Without a local player the op leaves the map where it is.
            if (const Coord tile = PlayerTile(worldMap); !tile.isNone())
                worldMap.jumpToArea(tile.plane, tile.x, tile.y, true);
            break;
        case 6601: {
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            vm.pushString(area ? area->name() : std::string());
            break;
        }
        case 6602: {
            const std::int32_t id = vm.popInt();
            if (WorldMapArgumentsPopped(vm)) worldMap.setCurrentAreaById(id);
            break;
        }
        case 6603:
            vm.pushInt(worldMap.getZoomPercent());
            break;
        case 6604: {
            const std::int32_t percent = vm.popInt();
            if (WorldMapArgumentsPopped(vm)) worldMap.setTargetZoom(percent);
            break;
        }
        case 6605:
            vm.pushInt(worldMap.isLoaderReady() ? 1 : 0);
            break;
        case 6606:
        case 6607:
        case 6608:
        case 6609: {
            const Coord coord = PopCoord(vm);
            if (!WorldMapArgumentsPopped(vm)) break;
            // 6606 and 6607 use only x and y and ignore the coordinate's plane, while 6608 and
            // 6609 pass all three. In each pair the first sets the centre and the second jumps.
            if (opcode == 6606) worldMap.setCentre(coord.x, coord.y);
            if (opcode == 6607) worldMap.jumpTo(coord.x, coord.y);
            if (opcode == 6608) worldMap.setCentreByCoord(coord.plane, coord.x, coord.y);
            if (opcode == 6609) worldMap.jumpToCoord(coord.plane, coord.x, coord.y);
            break;
        }
        case 6610:
            vm.pushInt(worldMap.getCentreX());
            vm.pushInt(worldMap.getCentreY());
            break;
        case 6611: {
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            // An unknown area gives 0 here, not the -1 that 6614 and 6623 use.
            vm.pushInt(area ? area->origin().packed() : 0);
            break;
        }
        case 6612: {
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            if (!area) {
                vm.pushInt(0);
                vm.pushInt(0);
                break;
            }
            const auto span = [](std::int32_t low, std::int32_t high) {
                // Both end squares count, hence the extra square: from square 40 to 42 the
                // difference is 2, and 2 * SquareTiles + SquareTiles covers three squares.
                return Tiles(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low),
                             OpSquareTiles);
            };
            vm.pushInt(span(area->minSquareX(), area->maxSquareX()));
            vm.pushInt(span(area->minSquareY(), area->maxSquareY()));
            break;
        }
        case 6613: {
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            const auto square = [](std::int32_t value) {
                return static_cast<std::uint32_t>(value) & SquareMask;
            };
            // Pushes the lowest x and y, then the highest. Lower bounds are a square's first tile
            // and upper bounds its last: squares 40 to 42 give 40 * SquareTiles and 42 *
            // SquareTiles + SquareTiles - 1, one tile short of square 43.
            vm.pushInt(area ? Tiles(square(area->minSquareX()), 0) : 0);
            vm.pushInt(area ? Tiles(square(area->minSquareY()), 0) : 0);
            vm.pushInt(area ? Tiles(square(area->maxSquareX()), OpSquareTiles - 1) : 0);
            vm.pushInt(area ? Tiles(square(area->maxSquareY()), OpSquareTiles - 1) : 0);
            break;
        }
        case 6614: {
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            vm.pushInt(area ? area->defaultZoom() : -1);
            break;
        }
        case 6615: {
            const Coord centre = worldMap.getCentreCoord();
            // With no centre coordinate, both values are -1 whatever NoCoord holds in its fields.
            vm.pushInt(centre.isNone() ? -1 : centre.x);
            vm.pushInt(centre.isNone() ? -1 : centre.y);
            break;
        }
        case 6616:
            vm.pushInt(worldMap.getCurrentAreaId());
            break;
        case 6617: {
            const Coord coord = PopCoord(vm);
            const WorldMap::Area& area = worldMap.getCurrentArea();
            std::optional<DisplayPoint> point;
            // The point stays empty when there is no current area or when the area has no display
            // position for the coordinate, and both cases push -1 twice.
            if (area) point = area->toDisplayCoord(coord.plane, coord.x, coord.y);
            vm.pushInt(point ? point->x : -1);
            vm.pushInt(point ? point->y : -1);
            break;
        }
        case 6618: {
            const Coord coord = PopCoord(vm);
            const WorldMap::Area& area = worldMap.getCurrentArea();
            // The reverse of 6617: takes a display coordinate, whose plane is ignored, and returns
            // one packed world coordinate instead of two separate values.
            vm.pushInt(area ? area->fromDisplayCoord(coord.x, coord.y).packed() : -1);
            break;
        }
        case 6619:
        case 6620: {
            // The coordinate is on top of the stack, so scripts push the area id before it. 6621
            // takes its arguments in the same order.
            const Coord coord = PopCoord(vm);
            const std::int32_t id = vm.popInt();
            if (!WorldMapArgumentsPopped(vm)) break;
            const WorldMap::Area area = worldMap.getAreaById(id);
            if (opcode == 6619) {
                // 6619 passes the player's tile beside the requested coordinate, and that tile is
                // NoCoord without a player. 6620 passes the coordinate in both places, so it does
                // not depend on the player.
                worldMap.showArea(area, PlayerTile(worldMap), coord, false);
            } else {
                worldMap.showArea(area, coord, coord, true);
            }
            break;
        }
        case 6621: {
            const Coord coord = PopCoord(vm);
            const WorldMap::Area area = worldMap.getAreaById(vm.popInt());
            vm.pushInt(area && area->contains(coord.plane, coord.x, coord.y) ? 1 : 0);
            break;
        }
        case 6622:
            vm.pushInt(worldMap.visibleWidth());
            vm.pushInt(worldMap.visibleHeight());
            break;
        case 6623: {
            const Coord coord = PopCoord(vm);
            const WorldMap::Area area = worldMap.findAreaContaining(coord.plane, coord.x, coord.y);
            vm.pushInt(area ? area->id() : -1);
            break;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

// Ops 6624-6640: flashing, filters and element queries.
ScriptOpResult ElementOp(ScriptVM& vm, WorldMap& worldMap, std::int32_t opcode) {
    switch (opcode) {
        case 6624:
        case 6626:
        case 6628:
        case 6629:
        case 6630:
        case 6632: {
            // These six ops each take a single int, so they share one pop and one test.
            const std::int32_t value = vm.popInt();
            if (!WorldMapArgumentsPopped(vm)) break;
            if (opcode == 6624) worldMap.setFlashCount(value);
            if (opcode == 6626) worldMap.setFlashPeriod(value);
            // Only 1 switches a flag on; 0, 2 or -1 all switch it off. 6632 to 6634 read their
            // flags the same way.
            if (opcode == 6628) worldMap.setFlashForever(value == 1);
            if (opcode == 6629) worldMap.flashElement(value);
            if (opcode == 6630) worldMap.flashCategory(value);
            if (opcode == 6632) worldMap.setElementsEnabled(value == 1);
            break;
        }
        case 6625:
            worldMap.resetFlashCount();
            break;
        case 6627:
            worldMap.resetFlashPeriod();
            break;
        case 6631:
            worldMap.stopFlashing();
            break;
        case 6633:
        case 6634: {
            // The flag is popped before the id, so swapping these two lines would swap their
            // meaning.
            const bool enabled = vm.popInt() == 1;
            const std::int32_t id = vm.popInt();
            if (!WorldMapArgumentsPopped(vm)) break;
            if (opcode == 6633) {
                worldMap.setElementEnabled(id, enabled);
            } else {
                worldMap.setCategoryEnabled(id, enabled);
            }
            break;
        }
        case 6635:
            vm.pushInt(worldMap.areElementsEnabled() ? 1 : 0);
            break;
        case 6636:
            vm.pushInt(worldMap.isElementEnabled(vm.popInt()) ? 1 : 0);
            break;
        case 6637:
            vm.pushInt(worldMap.isCategoryEnabled(vm.popInt()) ? 1 : 0);
            break;
        case 6638: {
            const Coord display = PopCoord(vm);
            const std::int32_t id = vm.popInt();
            // A failed pop ends this query with nothing pushed; a search that finds no element
            // pushes -1.
            if (!WorldMapArgumentsPopped(vm)) break;
            const std::optional<Coord> nearest = worldMap.findNearestElement(id, display);
            vm.pushInt(nearest ? nearest->packed() : -1);
            break;
        }
        case 6639:
            PushElement(vm, worldMap.firstElement());
            break;
        case 6640:
            // The position of the walk is kept by the world map, not by the script, so 6639 has to
            // start it and two walks at once would share it.
            PushElement(vm, worldMap.nextElement());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

// Ops 6693-6699: element definitions and the run's active element.
ScriptOpResult DefinitionOp(ScriptVM& vm, std::int32_t opcode) {
    // These three take no argument, so they must return before the pop below, which would
    // otherwise remove a value the script still needs.
    if (opcode >= 6697) {
        if (opcode == 6697) vm.pushInt(vm.activeMapElement);
        if (opcode == 6698) vm.pushInt(vm.activeMapElementCoords[0]);
        if (opcode == 6699) vm.pushInt(vm.activeMapElementCoords[1]);
        return ScriptOpResult::Continue;
    }
    // One pop serves 6693 to 6696, each of which reads a different field of the same definition.
    // An id without a definition gives an empty name or -1.
    const MapElementType* const type = getMapElementType(vm.popInt());
    switch (opcode) {
        case 6693:
            vm.pushString(type ? type->m_name : std::string());
            break;
        case 6694:
            vm.pushInt(type ? type->m_textSize : -1);
            break;
        case 6695:
            vm.pushInt(type ? type->m_category : -1);
            break;
        case 6696:
            vm.pushInt(type ? type->m_spriteId : -1);
            break;
        default:
            break;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult WorldMapOps::execute(ScriptVM& vm, WorldMap& worldMap, std::int32_t opcode) {
    // The ranges leave a gap: 6641 to 6692 match no handler and return UnknownOp with the stack
    // untouched. DefinitionOp has no unknown result of its own, so its range here must stay in
    // step with its cases.
    if (opcode >= 6600 && opcode <= 6623) return AreaOp(vm, worldMap, opcode);
    if (opcode >= 6624 && opcode <= 6640) return ElementOp(vm, worldMap, opcode);
    if (opcode >= 6693 && opcode <= 6699) return DefinitionOp(vm, opcode);
    return ScriptOpResult::UnknownOp;
}

}  // namespace mrth::tarnwick
