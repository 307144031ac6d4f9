// The sample world's scenery models, made in code: a tree (a trunk and a
// leafy crown), a pine, rocks (seeded, perturbed polyhedra), the well, fence
// and wall pieces, and a gable roof for each house. Each stands on its
// tile's or footprint's centre (the model's origin), base at height 0.
#include "sampleworld/SampleSceneryModels.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>

#include "cachebuilder/SeededRandom.h"
#include "sampleworld/SampleWorldIds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
// Model units to a tile. Heights count downward: the ground is y 0 and whatever stands on it has
// negative y, so a wall top is at -200.
constexpr std::int32_t Tile = 128;
constexpr std::int32_t Half = Tile / 2;

FaceStyle Colour(std::uint32_t rgb, bool flat = false) {
    FaceStyle style;
    style.colour = RgbToHsl(rgb);
    style.flat = flat;
    return style;
}

// Goes through Colour so that a textured face also carries its HSL colour. Faces are flat by
// default here but not in Colour, so the leaves pass false explicitly.
FaceStyle Textured(std::uint32_t rgb, std::int32_t texture, std::int32_t span,
                   bool axisMapped = false, bool flat = true) {
    FaceStyle style = Colour(rgb, flat);
    style.texture = static_cast<std::int16_t>(texture);
    style.textureSpan = span;
    style.axisMapped = axisMapped;
    return style;
}

// The twelve corners of an icosahedron of radius 1, and its twenty faces.
struct Unit3 {
    double x, y, z;
};
constexpr double Phi = 1.618033988749895;

// With s about 0.526 and t about 0.851, s² + t² is 1, which puts each corner on the unit sphere.
// IcosahedronFaces names corners by their place in this list, so the order must not change.
std::vector<Unit3> IcosahedronCorners() {
    const double s = 1 / std::sqrt(1 + Phi * Phi);
    const double t = Phi * s;
    return {{-s, t, 0}, {s, t, 0}, {-s, -t, 0}, {s, -t, 0}, {0, -s, t}, {0, s, t},
            {0, -s, -t}, {0, s, -t}, {t, 0, -s}, {t, 0, s}, {-t, 0, -s}, {-t, 0, s}};
}

constexpr std::array<std::array<int, 3>, 20> IcosahedronFaces{{
    {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
    {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
}};

// An icosahedron with each face cut in four, the corners pushed out to the
// unit sphere: 42 corners, 80 faces.
struct Sphere {
    std::vector<Unit3> corners;
    std::vector<std::array<int, 3>> faces;
};

// Gives 12 + 30 = 42 corners (one new one per edge) and 20 × 4 = 80 faces. Each edge's middle is
// made once and shared by the two faces beside it; with separate copies, AddLump would push them
// apart differently and tear the surface.
Sphere Subdivided() {
    Sphere sphere{IcosahedronCorners(), {}};
    std::map<std::pair<int, int>, int> middles;
    const auto middle = [&sphere, &middles](int a, int b) {
        // The smaller index goes first, so an edge met from either side finds the same entry: face
        // {0, 11, 5} asks for (5, 0) and face {0, 5, 1} for (0, 5).
        const auto key = std::minmax(a, b);
        if (const auto found = middles.find(key); found != middles.end()) return found->second;
        // These refer into the vector that grows below, and a push may move its storage, so p and
        // q must not be read after it.
        const Unit3& p = sphere.corners[static_cast<std::size_t>(a)];
        const Unit3& q = sphere.corners[static_cast<std::size_t>(b)];
        Unit3 m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
        // The middle of an edge lies inside the sphere, at about 0.851 from its centre, and
        // dividing by that length lifts it to radius 1.
        const double length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        sphere.corners.push_back({m.x / length, m.y / length, m.z / length});
        const int index = static_cast<int>(sphere.corners.size() - 1);
        middles[key] = index;
        return index;
    };
    // Three small faces keep one old corner each, and the fourth joins the three middles.
    for (const auto& [a, b, c] : IcosahedronFaces) {
        const int ab = middle(a, b);
        const int bc = middle(b, c);
        const int ca = middle(c, a);
        sphere.faces.push_back({a, ab, ca});
        sphere.faces.push_back({b, bc, ab});
        sphere.faces.push_back({c, ca, bc});
        sphere.faces.push_back({ab, bc, ca});
    }
    return sphere;
}

// A lumpy ball: the subdivided sphere scaled to the radii, each corner
// moved in or out by up to the roughness (a share of its radius) from the
// seed; corners below the floor height are held on it.
struct Lump {
    Point3 centre;
    std::int32_t radiusX, radiusY, radiusZ;
    // A share, not a length: 0.14 lets a corner lie between 0.86 and 1.14 of its radius.
    double roughness;
    std::uint64_t seed;
    // Empty means no floor. Zero is a real floor at ground level, which is what the rocks pass.
    std::optional<std::int32_t> floor;
};

// Turns the shared unit sphere into one lump of the model. The style function is called once per
// face with indices 0 to 79 in order, so colours can vary by face while the shape depends on the
// seed alone.
void AddLump(ModelBuilder& model, const Lump& lump, const std::function<FaceStyle(int)>& style) {
    // Built on the first call and kept, since every lump starts from the same sphere.
    static const Sphere sphere = Subdivided();
    // Made anew for each lump and drawn from once per corner in corner order, so a lump looks the
    // same in every build. An extra draw would change the shapes that follow it.
    SeededRandom random(lump.seed);
    std::vector<std::int32_t> vertices;
    for (const Unit3& corner : sphere.corners) {
        // One push serves all three axes, so a corner moves along its own line from the centre and
        // the faces do not fold over each other sideways.
        const double push = 1 + lump.roughness * (static_cast<double>(random.below(2001)) / 1000 - 1);
        Point3 point{lump.centre.x + static_cast<std::int32_t>(std::lround(corner.x * lump.radiusX * push)),
                     lump.centre.y + static_cast<std::int32_t>(std::lround(corner.y * lump.radiusY * push)),
                     lump.centre.z + static_cast<std::int32_t>(std::lround(corner.z * lump.radiusZ * push))};
        // Larger y is lower, so the minimum keeps a corner from sinking under the floor. For the
        // first rock the centre is at -46 and the radius 58, so an unpushed lowest corner at 12 is
        // held at 0.
        if (lump.floor) point.y = std::min(point.y, *lump.floor);
        vertices.push_back(model.vertex(point));
    }
    int index = 0;
    for (const auto& [a, b, c] : sphere.faces) {
        model.triangleOutward(vertices[static_cast<std::size_t>(a)],
                              vertices[static_cast<std::size_t>(b)],
                              vertices[static_cast<std::size_t>(c)], lump.centre, style(index++));
    }
}

// Leaf greens, a face's shade from its index: the crown is not one flat
// colour under the light.
FaceStyle Leaves(int face, std::uint32_t seed) {
    constexpr std::uint32_t Greens[] = {0x3E7A2A, 0x4C8A30, 0x37702A, 0x5A9636};
    // Since 7 leaves 3 when divided by 4, neighbouring indices step through all four greens: 0, 3,
    // 2, 1 for seed 0. Another seed starts the round elsewhere, which sets the three lumps of a
    // crown apart.
    FaceStyle style = Textured(Greens[(static_cast<std::uint32_t>(face) * 7 + seed) % 4],
                               Ids::Texture::Grass, 96, true, false);
    return style;
}

}  // namespace

// The crown is three overlapping lumps, one large and two smaller ones set to opposite sides. Each
// has its own seed for its shape and its own start in the greens.
ModelRecord TreeModel() {
    ModelBuilder model;
    const FaceStyle bark = Colour(0x6A4A2C, true);
    model.prism(0, 0, -230, 0, 15, 22, 7, bark, nullptr);
    // Two boughs under the crown.
    model.prism(-30, 10, -270, -200, 7, 11, 5, bark, nullptr);
    model.prism(28, -14, -275, -200, 7, 11, 5, bark, nullptr);
    AddLump(model, {{0, -345, 0}, 125, 95, 125, 0.14, 101, {}},
            [](int face) { return Leaves(face, 0); });
    AddLump(model, {{-55, -290, 40}, 82, 65, 82, 0.16, 102, {}},
            [](int face) { return Leaves(face, 1); });
    AddLump(model, {{58, -300, -35}, 80, 62, 80, 0.16, 103, {}},
            [](int face) { return Leaves(face, 2); });
    return model.record();
}

ModelRecord PineModel() {
    ModelBuilder model;
    model.prism(0, 0, -150, 0, 11, 16, 6, Colour(0x5E3F24, true), nullptr);
    constexpr std::uint32_t Needles[] = {0x2C5A2C, 0x336633, 0x2A5530};
    // Base height, tip height and base radius of each cone. Each starts 80 units below the tip of
    // the one under it (-210 against -290), so no gap shows between them. Needles needs one colour
    // for each row.
    const std::int32_t tiers[][3] = {{-110, -290, 100}, {-210, -380, 78}, {-300, -470, 52}};
    for (std::size_t i = 0; i < std::size(tiers); ++i) {
        const FaceStyle needles = Colour(Needles[i], true);
        // A top radius of 0 draws the prism to a point.
        model.prism(0, 0, tiers[i][1], tiers[i][0], 0, tiers[i][2], 9, needles, nullptr);
        // The cone's underside.
        const FaceStyle under = Colour(0x244A24, true);
        std::vector<std::int32_t> rim;
        for (int s = 0; s < 9; ++s) {
            // Nine steps, matching the side count given to the prism above.
            const double angle = 2 * std::numbers::pi * s / 9;
            rim.push_back(model.vertex(static_cast<std::int32_t>(std::lround(std::cos(angle) * tiers[i][2])),
                                       tiers[i][0],
                                       static_cast<std::int32_t>(std::lround(std::sin(angle) * tiers[i][2]))));
        }
        // The hub sits 30 above the rim, hollowing the underside a little: for the lowest cone the
        // rim is at -110 and the hub at -140.
        const std::int32_t hub = model.vertex(0, tiers[i][0] - 30, 0);
        // The reference point lies 200 above the rim, so the faces turn away from it and look
        // down. The modulo closes the ring from the last rim corner to the first.
        for (std::size_t s = 0; s < rim.size(); ++s)
            model.triangleOutward(hub, rim[s], rim[(s + 1) % rim.size()], {0, tiers[i][0] - 200, 0}, under);
    }
    return model.record();
}

ModelRecord RockModel(std::int32_t variant) {
    ModelBuilder model;
    const std::int32_t sizes[][3] = {{74, 58, 64}, {56, 44, 66}, {84, 50, 76}};
    // Sizes repeat after three variants, but the seed does not: variant 3 would have the size of
    // variant 0 and another shape.
    const auto& size = sizes[static_cast<std::size_t>(variant) % 3];
    const std::uint64_t seed = 500 + static_cast<std::uint64_t>(variant);
    // Set a little into the ground, its underside flat on it.
    AddLump(model, {{0, -size[1] + 12, 0}, size[0], size[1], size[2], 0.22, seed, 0},
            [variant](int face) {
                constexpr std::uint32_t Greys[] = {0x7A7A7E, 0x85837E, 0x6E6F73};
                return Textured(Greys[(static_cast<std::uint32_t>(face) + variant) % 3],
                                Ids::Texture::Stone, 110, true, true);
            });
    return model.record();
}

// Built from the outside in: the outer drum, then the inner wall and the flat rim joining the two,
// then the water, and last the woodwork and roof above.
ModelRecord WellModel() {
    ModelBuilder model;
    const FaceStyle stone = Textured(0x8A8A8C, Ids::Texture::Stone, 96, true, true);
    const FaceStyle rim = Textured(0x9A9A9A, Ids::Texture::Stone, 96, true, true);
    const FaceStyle wood = Textured(0x7A5532, Ids::Texture::Wood, 128, true, true);
    const FaceStyle thatch = Textured(0xB09A58, Ids::Texture::Thatch, 128, false, true);
    constexpr std::int32_t Sides = 12;
    constexpr std::int32_t Outer = 86;
    constexpr std::int32_t Inner = 64;
    constexpr std::int32_t WallTop = -70;
    model.prism(0, 0, WallTop, 0, Outer, Outer, Sides, stone, nullptr);
    // The inside of the ring faces the well's middle.
    std::vector<std::int32_t> innerTop, innerLow, outerTop;
    // The three lists are filled in step, so one index names the same angle in each of them and
    // the faces below can pair them up.
    for (std::int32_t i = 0; i < Sides; ++i) {
        const double angle = 2 * std::numbers::pi * i / Sides;
        const auto at = [angle](std::int32_t radius, std::int32_t y) {
            return Point3{static_cast<std::int32_t>(std::lround(std::cos(angle) * radius)), y,
                          static_cast<std::int32_t>(std::lround(std::sin(angle) * radius))};
        };
        innerTop.push_back(model.vertex(at(Inner, WallTop)));
        // The inner wall ends at the water's height, -18, and the water reuses these vertices, so
        // the two meet without a seam.
        innerLow.push_back(model.vertex(at(Inner, -18)));
        outerTop.push_back(model.vertex(at(Outer, WallTop)));
    }
    for (std::int32_t i = 0; i < Sides; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>((i + 1) % Sides);
        // Facing inward: the outside point is the "inside" of this face.
        const double angle = 2 * std::numbers::pi * (i + 0.5) / Sides;
        // Taken through the middle of the side, well outside the ring. For side 0 the angle is 15
        // degrees and the point (386, -40, 103).
        const Point3 beyond{static_cast<std::int32_t>(std::cos(angle) * 400), -40,
                            static_cast<std::int32_t>(std::sin(angle) * 400)};
        model.quadOutward(innerTop[a], innerTop[b], innerLow[b], innerLow[a], beyond, stone);
        // The reference point is 200 below ground, which turns the rim upward.
        model.quadOutward(outerTop[a], outerTop[b], innerTop[b], innerTop[a], {0, 200, 0}, rim);
    }
    // The water inside.
    std::vector<std::int32_t> water;
    for (std::int32_t i = 0; i < Sides; ++i) water.push_back(innerLow[static_cast<std::size_t>(i)]);
    const FaceStyle surface = Textured(0x2F6296, Ids::Texture::Water, 128, true, true);
    // A fan from the first corner: 12 corners give 10 triangles. It works because the outline is
    // convex.
    for (std::size_t i = 1; i + 1 < water.size(); ++i)
        model.triangleOutward(water[0], water[i], water[i + 1], {0, 100, 0}, surface);
    // Posts, a beam with its crank, and a little thatched roof.
    model.box({-100, -230, -9}, {-82, WallTop, 9}, wood, wood);
    model.box({82, -230, -9}, {100, WallTop, 9}, wood, wood);
    // Spans exactly between the inner faces of the posts, at x -82 and 82.
    model.lyingPrism(-82, 82, -190, 0, 6, 6, wood, wood);
    // The crank starts at the outer face of the right-hand post and is centred on the beam's
    // height, -190.
    model.box({100, -196, -4}, {108, -184, 30}, wood, wood);
    const std::int32_t eaveL = model.vertex(-116, -222, -70);
    const std::int32_t eaveR = model.vertex(116, -222, -70);
    const std::int32_t eaveL2 = model.vertex(-116, -222, 70);
    const std::int32_t eaveR2 = model.vertex(116, -222, 70);
    // Both slopes use the same two ridge vertices, so they meet along the top.
    const std::int32_t ridgeL = model.vertex(-116, -290, 0);
    const std::int32_t ridgeR = model.vertex(116, -290, 0);
    model.panel(eaveL, eaveR, ridgeR, ridgeL, thatch);
    model.panel(eaveL2, ridgeL, ridgeR, eaveR2, thatch);
    return model.record();
}

namespace {

// One rail or arm of a fence from the tile's middle to its edge along +z,
// turned to the other edges by the corner piece.
void FenceArm(ModelBuilder& model, const FaceStyle& wood, bool alongX, std::int32_t from,
              std::int32_t to) {
    // Two rails, each 12 high, both below the post's top at -110. Only the axis they run along
    // differs between the branches.
    for (const std::int32_t top : {-92, -52}) {
        if (alongX) {
            model.box({from, top, -5}, {to, top + 12, 5}, wood, wood);
        } else {
            model.box({-5, top, from}, {5, top + 12, to}, wood, wood);
        }
    }
}

void FencePost(ModelBuilder& model, const FaceStyle& wood) {
    model.box({-9, -110, -9}, {9, 0, 9}, wood, wood);
}

FaceStyle FenceWood() {
    return Textured(0x7F5A35, Ids::Texture::Wood, 128, true, true);
}

}  // namespace

ModelRecord FenceStraightModel() {
    ModelBuilder model;
    const FaceStyle wood = FenceWood();
    FencePost(model, wood);
    // The rails reach both tile edges, -64 and 64, where those of the next piece begin. LinePiece
    // counts on this running north-south at rotation 0.
    FenceArm(model, wood, false, -Half, Half);
    return model.record();
}

ModelRecord FenceCornerModel() {
    ModelBuilder model;
    const FaceStyle wood = FenceWood();
    FencePost(model, wood);
    // The arms go to +z and +x, the north and east sides that LinePiece gives a corner at rotation
    // 0. Changing them here would break its four rotations. The post hides where they meet.
    FenceArm(model, wood, false, 0, Half);
    FenceArm(model, wood, true, 0, Half);
    return model.record();
}

namespace {

// RoofModel also sets its eaves by this height, so walls and roofs change together.
constexpr std::int32_t WallHeight = 200;
constexpr std::int32_t WallHalfThickness = 14;

FaceStyle Plaster() {
    return Colour(0xD9CDAE, true);
}
FaceStyle Timber() {
    return Textured(0x6E4A2B, Ids::Texture::Wood, 128, true, true);
}
FaceStyle Footing() {
    return Textured(0x808084, Ids::Texture::Stone, 96, true, true);
}

// A length of wall along z from one z to another: a stone footing, the
// plastered wall, a beam along its top.
void WallRun(ModelBuilder& model, bool alongX, std::int32_t from, std::int32_t to) {
    // Keeps one cross-section for both directions, swapping only the axes of the box.
    const auto piece = [&](std::int32_t half, std::int32_t top, std::int32_t bottom,
                           const FaceStyle& sides) {
        if (alongX) {
            model.box({from, top, -half}, {to, bottom, half}, sides, sides);
        } else {
            model.box({-half, top, from}, {half, bottom, to}, sides, sides);
        }
    };
    // The three bands meet without gaps: footing from 0 to -28, plaster to -184, beam to -200.
    // Footing and beam stand out 3 and 2 units beyond the plaster.
    piece(WallHalfThickness + 3, -28, 0, Footing());
    piece(WallHalfThickness, -WallHeight + 16, -28, Plaster());
    piece(WallHalfThickness + 2, -WallHeight, -WallHeight + 16, Timber());
}

}  // namespace

ModelRecord WallStraightModel() {
    ModelBuilder model;
    WallRun(model, false, -Half, Half);
    // A timber post at the piece's end frames it.
    FaceStyle post = Timber();
    // The post is as thick as the beam, so their faces share a plane; the priority puts the post
    // in front.
    post.priority = 1;
    model.box({-WallHalfThickness - 2, -WallHeight, -Half}, {WallHalfThickness + 2, -28, -Half + 10},
              post, post);
    return model.record();
}

ModelRecord WallWindowModel() {
    ModelBuilder model;
    WallRun(model, false, -Half, Half);
    // A dark pane in a wooden frame on both faces, drawn over the wall.
    FaceStyle pane = Colour(0x2A3440, true);
    pane.priority = 1;
    FaceStyle frame = Timber();
    frame.priority = 1;
    for (const std::int32_t side : {-1, 1}) {
        // One unit outside the plaster, at 15 and -15, so that the pane does not share its plane.
        const std::int32_t x = side * (WallHalfThickness + 1);
        const std::int32_t a = model.vertex(x, -150, -30);
        const std::int32_t b = model.vertex(x, -150, 30);
        const std::int32_t c = model.vertex(x, -90, 30);
        const std::int32_t d = model.vertex(x, -90, -30);
        // The reference point is inside the wall, so the same corner order serves both sides and
        // each pane faces out.
        model.quadOutward(a, b, c, d, {0, -120, 0}, pane);
        // The two cases mirror each other: x from 14 to 18 on one side and from -18 to -14 on the
        // other. The strip is 72 long and passes the pane by 6 at each end.
        model.box({side > 0 ? x - 1 : x - 3, -156, -36}, {side > 0 ? x + 3 : x + 1, -150, 36},
                  frame, frame);
        model.box({side > 0 ? x - 1 : x - 3, -90, -36}, {side > 0 ? x + 3 : x + 1, -84, 36},
                  frame, frame);
    }
    return model.record();
}

ModelRecord WallCornerModel() {
    ModelBuilder model;
    // This run covers the corner itself, from -14, and the other starts at its face, at 14, so the
    // plaster does not overlap. The timber column added after them is 18 to each side, wider than
    // the footing's 17, and covers the joint.
    WallRun(model, false, -WallHalfThickness, Half);
    WallRun(model, true, WallHalfThickness, Half);
    model.box({-WallHalfThickness - 4, -WallHeight, -WallHalfThickness - 4},
              {WallHalfThickness + 4, 0, WallHalfThickness + 4}, Timber(), Timber());
    return model.record();
}

ModelRecord RoofModel(std::int32_t tilesX, std::int32_t tilesY) {
    ModelBuilder model;
    const FaceStyle thatch = Textured(0xB39A55, Ids::Texture::Thatch, 128, false, true);
    const FaceStyle gable = Plaster();
    // From wall middle to wall middle, with eaves over them; the ridge runs
    // along the house's longer side.
    constexpr std::int32_t Eaves = 44;
    // Roofs are placed unturned by AddHouses, so the direction has to be built into the model. A
    // square house gets its ridge along x.
    const bool ridgeAlongX = tilesX >= tilesY;
    // Walls stand in the middle of their tiles, hence one tile less: 5 tiles give 4 × 64 = 256 to
    // the wall's middle and 300 with the eaves.
    const std::int32_t halfLong = ((ridgeAlongX ? tilesX : tilesY) - 1) * Half + Eaves;
    const std::int32_t halfShort = ((ridgeAlongX ? tilesY : tilesX) - 1) * Half + Eaves;
    const std::int32_t eave = -WallHeight + 10;
    // The slope rises 7 for every 10 across. A house of 5 by 4 tiles has a halfShort of 236, so
    // the ridge is 165 above the eave, at -355.
    const std::int32_t ridge = eave - (halfShort * 7) / 10;
    // Lets the rest be written once in terms of along and across the ridge, whichever axis that
    // is.
    const auto at = [ridgeAlongX](std::int32_t along, std::int32_t y, std::int32_t across) {
        return ridgeAlongX ? Point3{along, y, across} : Point3{across, y, along};
    };
    const std::int32_t e1 = model.vertex(at(-halfLong, eave, -halfShort));
    const std::int32_t e2 = model.vertex(at(halfLong, eave, -halfShort));
    const std::int32_t e3 = model.vertex(at(halfLong, eave, halfShort));
    const std::int32_t e4 = model.vertex(at(-halfLong, eave, halfShort));
    const std::int32_t r1 = model.vertex(at(-halfLong, ridge, 0));
    const std::int32_t r2 = model.vertex(at(halfLong, ridge, 0));
    const Point3 inside = at(0, eave + 40, 0);
    // Each slope from its eave up to the ridge: the straw runs down it.
    model.quadOutward(e1, e2, r2, r1, inside, thatch);
    model.quadOutward(e3, e4, r1, r2, inside, thatch);
    // The gables, set in from the eaves.
    const std::int32_t inset = halfLong - Eaves;
    const std::int32_t g1 = model.vertex(at(-inset, eave, -(halfShort - Eaves)));
    const std::int32_t g2 = model.vertex(at(-inset, eave, halfShort - Eaves));
    // The gable is 44 narrower on each side than the roof, so at the same slope its tip must be 30
    // lower (44 × 7 / 10) to stay parallel to the thatch and under it.
    const std::int32_t g3 = model.vertex(at(-inset, ridge + (Eaves * 7) / 10, 0));
    const std::int32_t h1 = model.vertex(at(inset, eave, -(halfShort - Eaves)));
    const std::int32_t h2 = model.vertex(at(inset, eave, halfShort - Eaves));
    const std::int32_t h3 = model.vertex(at(inset, ridge + (Eaves * 7) / 10, 0));
    model.triangleOutward(g1, g2, g3, inside, gable);
    model.triangleOutward(h1, h2, h3, inside, gable);
    // The underside, seen from the eaves.
    const FaceStyle under = Colour(0x6B5A33, true);
    // Reuses the slope's own vertices. The reference point lies far out and above the slope, so
    // this face turns the other way, down into the house.
    model.quadOutward(e1, r1, r2, e2, at(0, eave - 400, -halfShort * 4), under);
    model.quadOutward(e4, e3, r2, r1, at(0, eave - 400, halfShort * 4), under);
    return model.record();
}

// Fills the models that AddLocTypes refers to by id, replacing an entry already under the same id.
// Roofs are not among them: AddHouses makes those, since each depends on its house's size.
void AddSceneryModels(std::map<std::int32_t, ModelRecord>& models) {
    models[Ids::Model::Tree] = TreeModel();
    models[Ids::Model::Pine] = PineModel();
    for (std::int32_t i = 0; i < Ids::Model::RockCount; ++i)
        models[Ids::Model::RockFirst + i] = RockModel(i);
    models[Ids::Model::Well] = WellModel();
    models[Ids::Model::FenceStraight] = FenceStraightModel();
    models[Ids::Model::FenceCorner] = FenceCornerModel();
    models[Ids::Model::WallStraight] = WallStraightModel();
    models[Ids::Model::WallCorner] = WallCornerModel();
    models[Ids::Model::WallWindow] = WallWindowModel();
}

}  // namespace mrth::test
