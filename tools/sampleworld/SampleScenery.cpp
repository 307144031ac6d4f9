// The sample world's scenery: location types over the scenery models, and
// every mark of the map that is scenery placed as a location of its
// square. Everything stands as a centrepiece (shape 10) on its tiles, its
// size its footprint, blocking them; roofs block nothing and take no
// clicks. Fence and wall pieces turn to their neighbours: straight along a
// line, a corner piece where the line turns.
#include <cstdio>
#include <cstdlib>

#include "cachebuilder/SampleRegion.h"
#include "sampleworld/SampleSceneryModels.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
constexpr std::int32_t Centrepiece = 10;
constexpr std::int32_t SquareSide = 64;

LocTypeRecord Named(const char* name, std::int32_t model) {
    LocTypeRecord loc;
    loc.name = name;
    loc.unshapedModels = std::vector<std::uint16_t>{static_cast<std::uint16_t>(model)};
    return loc;
}

void AddLocTypes(SampleDefinitions& definitions) {
    auto& locs = definitions.locTypes;
    locs[Ids::Loc::Tree] = Named("Tree", Ids::Model::Tree);
    locs[Ids::Loc::Pine] = Named("Pine", Ids::Model::Pine);
    for (std::int32_t i = 0; i < Ids::Model::RockCount; ++i) {
        LocTypeRecord& rock = locs[Ids::Loc::RockFirst + i] = Named("Rock", Ids::Model::RockFirst + i);
        // Bent to the ground it sits on.
        rock.contourFlat = true;
    }
    LocTypeRecord& well = locs[Ids::Loc::Well] = Named("Well", Ids::Model::Well);
    well.sizeX = MarkSizeX(RegionMark::Well);
    well.sizeY = MarkSizeY(RegionMark::Well);
    locs[Ids::Loc::FenceStraight] = Named("Fence", Ids::Model::FenceStraight);
    locs[Ids::Loc::FenceCorner] = Named("Fence", Ids::Model::FenceCorner);
    locs[Ids::Loc::WallStraight] = Named("Wall", Ids::Model::WallStraight);
    locs[Ids::Loc::WallCorner] = Named("Wall", Ids::Model::WallCorner);
    locs[Ids::Loc::WallWindow] = Named("Wall", Ids::Model::WallWindow);
}

struct Piece {
    std::int32_t loc = 0;
    std::int32_t rotation = 0;
};

// A fence or wall piece from the neighbours of its line: rotation 0 runs
// north-south (a corner: north and east), each quarter turn clockwise.
Piece LinePiece(const RegionMap& map, std::int32_t x, std::int32_t y, bool (*joins)(RegionMark),
                std::int32_t straight, std::int32_t corner) {
    const auto at = [&](std::int32_t tx, std::int32_t ty) {
        return RegionMap::inside(tx, ty) && joins(map.at(tx, ty).mark);
    };
    const bool north = at(x, y + 1), east = at(x + 1, y), south = at(x, y - 1), west = at(x - 1, y);
    const bool alongY = north || south;
    const bool alongX = east || west;
    if (alongX && alongY && !(north && south) && !(east && west)) {
        if (north && east) return {corner, 0};
        if (east && south) return {corner, 1};
        if (south && west) return {corner, 2};
        return {corner, 3};
    }
    return {straight, alongX && !(north && south) ? 1 : 0};
}

bool IsFence(RegionMark mark) {
    return mark == RegionMark::Fence;
}

bool IsHouseWall(RegionMark mark) {
    return mark == RegionMark::Wall || mark == RegionMark::Door;
}

// Some straight walls have a window: every third tile along a side, away
// from the doors.
bool HasWindow(const RegionMap& map, std::int32_t x, std::int32_t y, const Piece& piece) {
    if (piece.loc != Ids::Loc::WallStraight || (x + y) % 3 != 1) return false;
    for (std::int32_t d = -1; d <= 1; d += 2) {
        const std::int32_t nx = piece.rotation == 1 ? x + d : x;
        const std::int32_t ny = piece.rotation == 1 ? y : y + d;
        if (!RegionMap::inside(nx, ny) || map.at(nx, ny).mark != RegionMark::Wall) return false;
    }
    return true;
}

// A quarter turn from the tile, so that neighbouring trees and rocks do not
// all face one way.
std::int32_t TurnOf(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) * 73856093u ^
                                      static_cast<std::uint32_t>(y) * 19349663u) >> 7 & 3);
}

class Placer {
public:
    explicit Placer(SampleWorldContent& content) : m_content(content) {}

    void place(std::int32_t loc, std::int32_t x, std::int32_t y, std::int32_t rotation) {
        const std::int32_t worldX = SampleRegionBaseX + x;
        const std::int32_t worldY = SampleRegionBaseY + y;
        PlacedLocation placed;
        placed.id = loc;
        placed.x = worldX % SquareSide;
        placed.y = worldY % SquareSide;
        placed.shape = Centrepiece;
        placed.rotation = rotation;
        m_content.locations[{worldX / SquareSide, worldY / SquareSide}].push_back(placed);
    }

private:
    SampleWorldContent& m_content;
};

void AddHouses(const RegionMap& map, SampleWorldContent& content, Placer& placer) {
    std::int32_t roof = 0;
    for (const RegionMap::House& house : map.houses) {
        if (Ids::Loc::RoofFirst + roof > Ids::Loc::RoofLast) {
            std::fprintf(stderr, "sampleworld: more houses than roof ids\n");
            std::abort();
        }
        const std::int32_t model = Ids::Model::RoofFirst + roof;
        const std::int32_t loc = Ids::Loc::RoofFirst + roof;
        ++roof;
        content.models[model] = RoofModel(house.sizeX, house.sizeY);
        LocTypeRecord& type = content.definitions.locTypes[loc];
        type.unshapedModels = std::vector<std::uint16_t>{static_cast<std::uint16_t>(model)};
        type.sizeX = static_cast<std::uint8_t>(house.sizeX);
        type.sizeY = static_cast<std::uint8_t>(house.sizeY);
        type.noCollision = true;
        type.interactive = 0;
        placer.place(loc, house.x, house.y, 0);
    }
}

}  // namespace

void AddSampleScenery(const RegionMap& map, SampleWorldContent& content) {
    AddSceneryModels(content.models);
    AddLocTypes(content.definitions);
    Placer placer(content);
    for (const RegionMap::Placement& mark : map.placements) {
        switch (mark.mark) {
            case RegionMark::Tree:
                placer.place(Ids::Loc::Tree, mark.x, mark.y, TurnOf(mark.x, mark.y));
                break;
            case RegionMark::Pine:
                placer.place(Ids::Loc::Pine, mark.x, mark.y, TurnOf(mark.x, mark.y));
                break;
            case RegionMark::Rock: {
                const std::int32_t variant =
                    TurnOf(mark.y, mark.x) % Ids::Model::RockCount;
                placer.place(Ids::Loc::RockFirst + variant, mark.x, mark.y, TurnOf(mark.x, mark.y));
                break;
            }
            case RegionMark::Well:
                placer.place(Ids::Loc::Well, mark.x, mark.y, 0);
                break;
            case RegionMark::Fence: {
                const Piece piece = LinePiece(map, mark.x, mark.y, IsFence,
                                              Ids::Loc::FenceStraight, Ids::Loc::FenceCorner);
                placer.place(piece.loc, mark.x, mark.y, piece.rotation);
                break;
            }
            case RegionMark::Wall: {
                Piece piece = LinePiece(map, mark.x, mark.y, IsHouseWall, Ids::Loc::WallStraight,
                                        Ids::Loc::WallCorner);
                if (HasWindow(map, mark.x, mark.y, piece)) piece.loc = Ids::Loc::WallWindow;
                placer.place(piece.loc, mark.x, mark.y, piece.rotation);
                break;
            }
            default:
                break;
        }
    }
    AddHouses(map, content, placer);
}

}  // namespace mrth::test
