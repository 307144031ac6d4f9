// The model side of the recorded scene, without GL: what store bakes into a
// record, the cache's growth and replacement, and what the executor and the
// emitter write for triangles and placed models.

#include <gtest/gtest.h>

#include <vector>

#include "tarnwick/morvith3/gpu/AtlasOpacity.h"
#include "tarnwick/morvith3/gpu/DrawCommand.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"
#include "tarnwick/morvith3/gpu/ModelEmitter.h"

namespace mrth::tarnwick {
namespace {

// A model built in code: triangles in the plane z = 0, each given as three
// (x, y) corners, wound to face the camera unless flipped.
struct TestModel {
    // Parallel arrays: x, y and z have one entry per vertex, the others one per face. a, b and c
    // hold vertex indices.
    std::vector<std::int32_t> x, y, z, a, b, c, colourA, colourB, colourC;
    // Textures and alpha stay empty unless a test fills them, so a plain model reaches store
    // without either array.
    std::vector<std::int16_t> textures;
    std::vector<std::uint8_t> alpha;

    // Each face brings its own three vertices and shares none, so the third face uses vertices 6,
    // 7 and 8. The corner colours are colour, colour + 1 and colour + 2, which lets a test tell
    // the corners apart in the baked templates.
    void addFace(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 std::int32_t x2, std::int32_t y2, std::int32_t colour = 100) {
        const auto base = static_cast<std::int32_t>(x.size());
        for (auto [px, py] : {std::pair{x0, y0}, std::pair{x1, y1}, std::pair{x2, y2}}) {
            x.push_back(px);
            y.push_back(py);
            z.push_back(0);
        }
        a.push_back(base);
        b.push_back(base + 1);
        c.push_back(base + 2);
        colourA.push_back(colour);
        colourB.push_back(colour + 1);
        colourC.push_back(colour + 2);
    }
    // The geometry refers to this model's arrays as views, so the model has to outlive it and must
    // not grow while it is in use.
    ModelGeometry geometry(std::int32_t id, bool transient = false) const {
        ModelGeometry g;
        g.modelId = id;
        g.vertexCount = static_cast<std::uint32_t>(x.size());
        g.faceCount = static_cast<std::int32_t>(a.size());
        g.transient = transient;
        g.vertexX = x;
        g.vertexY = y;
        g.vertexZ = z;
        g.faceA = a;
        g.faceB = b;
        g.faceC = c;
        g.colourA = colourA;
        g.colourB = colourB;
        g.colourC = colourC;
        g.faceTextures = textures;
        g.alpha = alpha;
        return g;
    }
};

// A face towards the camera: (0,0), (0,100), (100,0) on screen.
void AddFrontFace(TestModel& model, std::int32_t offset = 0) {
    // The corner order decides the facing: swapping the last two corners gives the turned-away
    // face used further down. The offset shifts the face along x.
    model.addFace(offset, 0, offset, 100, offset + 100, 0);
}

DrawCommand PlaceModel(std::int32_t id) {
    DrawCommand command{};
    command.kind = DrawCommandKind::Model;
    ModelPlacement& p = command.model;
    p.modelId = id;
    p.depthRange = 3000;
    // 65536 is 1.0 in 16.16 fixed point, the cosine of a zero angle. The sines stay 0 from the
    // value initialisation, so the model is placed unrotated.
    p.cosPitch = p.cosYaw = p.cosOrientation = 65536;
    p.z = 1000;  // in front of the camera
    return command;
}

struct Emitter {
    ModelDrawCache cache;
    GpuFrameRecord record;
    // As long as the default capacity of run, so a command that respects its capacity stays inside
    // the buffer.
    std::vector<SceneVertex> buffer = std::vector<SceneVertex>(4096);

    // With this zoom and the depth of 1000 from PlaceModel, a model x of 100 lands on screen at
    // 100 * 512 / 1000 = 51.
    Emitter() { record.viewportZoom = 512; }
    // Bakes the model and moves the record into the cache, replacing one with the same id. If
    // store refuses the geometry, the assertion returns from here before the insert.
    void add(std::int32_t id, const TestModel& model, bool transient = false) {
        ModelDrawRecord stored;
        ASSERT_TRUE(ModelDrawCache::store(stored, model.geometry(id, transient), {}));
        cache.insert(id, std::move(stored));
    }
    // Vertices are written from index used onwards, and used plus the new vertices may not exceed
    // capacity. The cache is passed as changeable because drawing a transient model removes it.
    ExecuteResult run(const DrawCommand& command, std::uint32_t used = 0,
                      std::uint32_t capacity = 4096, const AtlasOpacity* opacity = nullptr) {
        return DrawCommand::execute(command, buffer.data(), used, record, cache, capacity, opacity);
    }
};

TEST(ModelEmitter, DepthBucketsAverageTheThreeDepths) {
    // The bucket is the integer mean of the three depths plus the fourth argument, held between 0
    // and the range less one. Depths 0, 0 and 2 sum to 2, and 2 / 3 is 0; depths of 30 with an
    // offset of 5 give 35.
    EXPECT_EQ(ModelEmitter::faceBucket(1, 1, 1, 0, 100), 1);
    EXPECT_EQ(ModelEmitter::faceBucket(0, 0, 2, 0, 100), 0);
    EXPECT_EQ(ModelEmitter::faceBucket(30, 30, 30, 5, 100), 35);
    // Beyond the range or below 0: the nearest end, never past the buckets.
    EXPECT_EQ(ModelEmitter::faceBucket(30000, 30000, 30000, 0, 100), 99);
    EXPECT_EQ(ModelEmitter::faceBucket(-500, -500, -500, 0, 100), 0);
    EXPECT_EQ(ModelEmitter::faceBucket(10, 10, 10, 0, 1'000'000), 10);
}

TEST(ModelEmitter, TrianglesNeedRoomForThreeVertices) {
    Emitter emitter;
    DrawCommand triangle{};
    triangle.kind = DrawCommandKind::Triangle;
    triangle.triangle.vertices[2].colour = 77;
    // 10 vertices in use plus 3 new ones make 13, one more than the capacity of 12.
    EXPECT_EQ(emitter.run(triangle, 10, 12).kind, ExecuteResult::NoRoom);
    const ExecuteResult fits = emitter.run(triangle, 10, 13);
    EXPECT_EQ(fits.kind, ExecuteResult::Plain);
    EXPECT_EQ(fits.mainCount, 3u);
    // The third vertex lands at 10 + 2, the last slot inside the capacity of 13.
    EXPECT_EQ(emitter.buffer[12].colour, 77);
}

TEST(ModelEmitter, StoreBakesColoursAndAlphaAndRefusesBadGeometry) {
    TestModel model;
    AddFrontFace(model);
    AddFrontFace(model, 200);
    AddFrontFace(model, 400);
    // A flat face takes its first corner's colour for all three corners, so templates 3 to 5 hold
    // 100 and not 100, 101, 102.
    model.colourC[1] = -1;  // flat
    model.colourC[2] = -2;  // hidden
    model.alpha = {0, 56, 0};
    ModelDrawRecord record;
    ASSERT_TRUE(ModelDrawCache::store(record, model.geometry(7), {}));
    // Templates come three to a face, so corner k of face f is at 3 * f + k.
    EXPECT_EQ(record.templates[0].colour, 100);
    EXPECT_EQ(record.templates[2].colour, 102);
    EXPECT_EQ(record.templates[3].colour, 100);
    EXPECT_EQ(record.templates[5].colour, 100);
    EXPECT_EQ(record.templates[0].alpha, 0xFFFF);
    // Model alpha counts transparency: 56 becomes 256 - 56 = 200 in the high byte over a low byte
    // of 255, while 0 becomes 0xFFFF, fully opaque.
    EXPECT_EQ(record.templates[3].alpha, 200 * 256 + 255);
    // The hidden face keeps its place in the arrays and is marked through its first vertex index,
    // so the numbering of the other faces does not shift.
    EXPECT_EQ(record.faceA[2], ModelDrawRecord::HiddenFace);

    // A face naming a vertex the model does not have, a short array and
    // an oversized model are refused.
    TestModel bad = model;
    // The model has nine vertices, so valid indices run from 0 to 8.
    bad.b[0] = 99;
    EXPECT_FALSE(ModelDrawCache::store(record, bad.geometry(8), {}));
    ModelGeometry shortArrays = model.geometry(9);
    // One colour for three faces: reading the second face's colour would run past the view.
    shortArrays.colourB = shortArrays.colourB.first(1);
    EXPECT_FALSE(ModelDrawCache::store(record, shortArrays, {}));
    ModelGeometry big = model.geometry(10);
    big.vertexCount = ModelDrawCache::MaxVertices + 1;
    EXPECT_FALSE(ModelDrawCache::store(record, big, {}));
    // The refused stores left the record as the successful one filled it, so its id is still 7.
    EXPECT_EQ(record.modelId, 7);
}

TEST(ModelEmitter, StoreBlendsTheTintIntoTheTintedFacesOnly) {
    // Hue 20, saturation 3, lightness 40.
    constexpr std::int32_t Colour = 20 << 10 | 3 << 7 | 40;
    TestModel model;
    AddFrontFace(model);
    AddFrontFace(model, 200);
    // Both faces get the same colour at each corner, so a difference after store can come only
    // from the tint.
    model.colourA = model.colourB = model.colourC = {Colour, Colour};
    struct Case {
        const char* name;
        // The first three values are the target hue, saturation and lightness, and the fourth is
        // the amount out of 128. At 64, hue goes from 20 towards 40 and stops at 30, saturation
        // from 3 towards 7 at 5, and lightness from 40 towards 100 at 70. The final 1 limits the
        // tint to face 0.
        ModelTint tint;
        std::int32_t first;  // face 0's colour; face 1 keeps Colour
    };
    const Case cases[] = {
        // Half way: each kept component moves half its distance.
        {"every component", {40, 7, 100, 64, 1}, 30 << 10 | 5 << 7 | 70},
        // -1 keeps hue and saturation; the lightness reaches its target.
        {"lightness only", {-1, -1, 100, 128, 1}, 20 << 10 | 3 << 7 | 100},
        {"amount 0 is off", {40, 7, 100, 0, 1}, Colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelDrawRecord record;
        ASSERT_TRUE(ModelDrawCache::store(record, model.geometry(3), c.tint));
        for (std::size_t corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(record.templates[corner].colour, c.first);
            // Templates 3 to 5 belong to the second face, which the tint must leave alone.
            EXPECT_EQ(record.templates[3 + corner].colour, Colour);
        }
    }
}

TEST(ModelEmitter, TheCacheGrowsPastItsFirstBucketsAndAStoredAgainModelReplacesTheOld) {
    ModelDrawCache cache;
    EXPECT_GE(cache.bucketCount(), ModelDrawCache::InitialBuckets);
    constexpr std::int32_t Models = 40'000;
    for (std::int32_t id = 0; id < Models; ++id) {
        ModelDrawRecord record;
        // The face count serves as a marker equal to the id, so a lookup that returns another
        // model's record is noticed.
        record.faceCount = id;
        cache.insert(id, std::move(record));
    }
    EXPECT_EQ(cache.size(), static_cast<std::size_t>(Models));
    // At least one bucket per model, so growth has kept the average chain at one entry or less.
    EXPECT_GE(cache.bucketCount(), static_cast<std::size_t>(Models));
    for (std::int32_t id = 0; id < Models; id += 997) {
        ASSERT_NE(cache.find(id), nullptr);
        EXPECT_EQ(cache.find(id)->faceCount, id);
    }
    EXPECT_EQ(cache.erase(5), 1u);
    EXPECT_EQ(cache.find(5), nullptr);
    ModelDrawRecord changed;
    changed.faceCount = -7;
    // Id 6 is already stored with the marker 6. Reading back -7 shows that insert overwrites an
    // entry and does not keep the first one.
    cache.insert(6, std::move(changed));
    EXPECT_EQ(cache.find(6)->faceCount, -7);
}

TEST(ModelEmitter, PlainHighlightedAndOutlineOnlyModels) {
    Emitter emitter;
    TestModel model;
    AddFrontFace(model);
    AddFrontFace(model, 300);
    emitter.add(1, model);

    DrawCommand command = PlaceModel(1);
    const ExecuteResult plain = emitter.run(command);
    EXPECT_EQ(plain.kind, ExecuteResult::Plain);
    EXPECT_EQ(plain.mainCount, 6u);
    // The vertices have z = 0, so the 1000 comes entirely from the placement.
    EXPECT_EQ(emitter.buffer[0].z, 1000);

    command.model.outlineWidth = 2;
    const ExecuteResult outlined = emitter.run(command);
    EXPECT_EQ(outlined.kind, ExecuteResult::StencilMark);
    // The outline vertices are counted apart from the main ones. Without a fill alpha there is no
    // inside part.
    EXPECT_EQ(outlined.outsideCount, 2u * ModelEmitter::OutlineVerticesPerFace);
    EXPECT_EQ(outlined.insideCount, 0u);

    command.model.fillAlpha = 90;
    const ExecuteResult filled = emitter.run(command);
    EXPECT_EQ(filled.insideCount, 6u);
    // The parts follow one another in the buffer: 6 main vertices, 30 for the outline of two
    // faces, then the fill, which therefore starts at 36.
    const SceneVertex& fill = emitter.buffer[6 + 30];
    EXPECT_EQ(fill.alpha, 90 * 256 + 255);
    // The fill lies at the viewport zoom of 512 and not at the model's depth of 1000.
    EXPECT_EQ(fill.z, 512);

    command.model.outlineOnly = 1;
    EXPECT_EQ(emitter.run(command).kind, ExecuteResult::StencilMaskOnly);

    // Room for the faces but not for their outline.
    command.model.outlineOnly = 0;
    // The 6 main vertices fit into 20, but the 30 outline vertices after them do not. With a
    // capacity of 5 even the faces fail.
    EXPECT_EQ(emitter.run(command, 0, 20).kind, ExecuteResult::NoRoom);
    EXPECT_EQ(emitter.run(command, 0, 5).kind, ExecuteResult::NoRoom);
}

TEST(ModelEmitter, FacesTurnedAwayDrawNothingAndATransientModelIsDrawnOnce) {
    Emitter emitter;
    TestModel away;
    // The corners of a front face with the last two swapped, which reverses the winding.
    away.addFace(0, 0, 100, 0, 0, 100);
    emitter.add(2, away);
    DrawCommand command = PlaceModel(2);
    command.model.outlineWidth = 3;
    command.model.fillAlpha = 50;
    const ExecuteResult none = emitter.run(command);
    // Outline and fill are both requested, yet with no visible face the result is Plain with no
    // vertices, not a stencil step with empty parts.
    EXPECT_EQ(none.kind, ExecuteResult::Plain);
    EXPECT_EQ(none.mainCount + none.outsideCount + none.insideCount, 0u);

    TestModel once;
    AddFrontFace(once);
    emitter.add(3, once, true);
    EXPECT_EQ(emitter.run(PlaceModel(3)).mainCount, 3u);
    // Running the command removed the transient record from the cache. The second run then finds
    // no model and writes nothing, without reporting an error.
    EXPECT_EQ(emitter.cache.find(3), nullptr);
    EXPECT_EQ(emitter.run(PlaceModel(3)).mainCount, 0u);
}

TEST(ModelEmitter, PickingNamesAModelOnceWhenAVisibleFaceBoxHoldsTheMouse) {
    Emitter emitter;
    TestModel model;
    AddFrontFace(model);       // screen box 0..51 x 0..51
    AddFrontFace(model, 300);  // 153..204 x 0..51
    AddFrontFace(model, 310);  // overlaps the second
    TestModel away;
    away.addFace(0, 0, 100, 0, 0, 100);
    emitter.add(1, model);
    emitter.add(2, away);
    DrawCommand command = PlaceModel(1);
    // The two halves are joined with tagHigh in the upper 32 bits, giving 0x0123456789ABCDEF.
    command.model.tagLow = 0x89ABCDEFu;
    command.model.tagHigh = 0x01234567u;
    // The test is on each face's screen box, edges included, not on the triangle: (204, 51) lies
    // outside the slanted side but still picks. At (160, 10) the second and third boxes overlap,
    // and the tag must still appear once. (100, 10) falls between the boxes, (160, 52) is one row
    // below them, and pick 0 switches picking off.
    const struct {
        std::int32_t x, y;
        std::uint8_t pick;
        std::size_t tags;
    } cases[] = {{160, 10, 1, 1}, {204, 51, 1, 1}, {51, 0, 1, 1}, {100, 10, 1, 0},
                 {160, 52, 1, 0}, {160, 10, 0, 0}, {-1, 10, 1, 0}};
    for (const auto& c : cases) {
        emitter.record.pickedTags.clear();
        emitter.record.pickMouseX = c.x;
        emitter.record.pickMouseY = c.y;
        command.model.mainThreadPick = c.pick;
        // Picking only adds tags: all three faces are drawn whether or not the mouse hits.
        EXPECT_EQ(emitter.run(command).mainCount, 9u);
        ASSERT_EQ(emitter.record.pickedTags.size(), c.tags) << c.x << "," << c.y;
        if (c.tags != 0) {
            EXPECT_EQ(emitter.record.pickedTags[0], 0x0123456789ABCDEFull);
        }
    }
    // A face turned away is never picked.
    emitter.record.pickedTags.clear();
    // Inside the box that the turned-away face would cover, 0 to 51 both ways, so only its facing
    // can keep it from being picked.
    emitter.record.pickMouseX = 10;
    emitter.record.pickMouseY = 10;
    DrawCommand hidden = PlaceModel(2);
    hidden.model.mainThreadPick = 1;
    (void)emitter.run(hidden);
    EXPECT_TRUE(emitter.record.pickedTags.empty());
}

TEST(ModelEmitter, ADegenerateTextureSetLeavesTheFaceUntextured) {
    Emitter emitter;
    TestModel model;
    AddFrontFace(model);
    AddFrontFace(model, 300);
    model.textures = {4, 4};
    ModelGeometry geometry = model.geometry(4);
    // Face 0 maps its texture through a set of one point three times (no
    // plane); face 1 through its own corners.
    const std::vector<std::int32_t> point = {0};
    // One entry per face: face 0 uses texture coordinate set 0, while 255 means no set, so face 1
    // is mapped through its own corners.
    const std::vector<std::uint8_t> sets = {0, 255};
    geometry.textureCoordinateCount = 1;
    // All three points are vertex 0, so the edges between them have zero length, and dividing by
    // the area they span would give NaN coordinates.
    geometry.textureP = geometry.textureM = geometry.textureN = point;
    geometry.textureCoordinateIndex = sets;
    ModelDrawRecord record;
    ASSERT_TRUE(ModelDrawCache::store(record, geometry, {}));
    emitter.cache.insert(4, std::move(record));
    ASSERT_EQ(emitter.run(PlaceModel(4)).mainCount, 6u);
    // Both faces lie at the same depth, so the test does not rely on their order. It finds a face
    // by the x of its first vertex, which is still in model units: 300, not the projected 153.
    const auto faceStartingAt = [&](std::int16_t x) -> const SceneVertex& {
        return emitter.buffer[0].x == x ? emitter.buffer[0] : emitter.buffer[3];
    };
    EXPECT_EQ(faceStartingAt(0).atlasSlot, 0);  // untextured, no NaN reached
    // Face 1 is textured with texture 4, tile 5 of the atlas.
    EXPECT_EQ(faceStartingAt(300).atlasSlot, 5);
}

TEST(ModelEmitter, HighPriorityFacesInterleaveByDepth) {
    Emitter emitter;
    TestModel model;
    // Three faces: priority 1 near, priority 10 far, priority 0 in between.
    AddFrontFace(model);
    AddFrontFace(model, 200);
    AddFrontFace(model, 400);
    // One depth per face, repeated for its three corners and added to the placement's 1000: face 0
    // at 0, face 1 at 600, face 2 at 300.
    model.z = {0, 0, 0, 600, 600, 600, 300, 300, 300};
    ModelGeometry geometry = model.geometry(6);
    // Only face 0 has priority 1 or 2, so the average depth of that group is its own 0. Face 1,
    // with priority 10 at 600, is farther and goes before the ordinary priorities, which then
    // follow in ascending order: 0, then 1.
    const std::vector<std::uint8_t> priorities = {1, 10, 0};
    geometry.priorities = priorities;
    ModelDrawRecord record;
    ASSERT_TRUE(ModelDrawCache::store(record, geometry, {}));
    emitter.cache.insert(6, std::move(record));
    ASSERT_EQ(emitter.run(PlaceModel(6)).mainCount, 9u);
    // The priority-10 face is farther than the priority 1-2 average: first.
    EXPECT_EQ(emitter.buffer[0].x, 200);
    EXPECT_EQ(emitter.buffer[3].x, 400);  // then priority 0
    EXPECT_EQ(emitter.buffer[6].x, 0);    // then priority 1
}

TEST(ModelEmitter, ResultsAreOpaqueOnlyWhenEveryFaceIsWholeOverATileWithoutBlack) {
    AtlasOpacity opacity;
    std::vector<std::uint32_t> pixels(AtlasOpacity::TilePixels, 0xFF102030u);
    opacity.setTile(5, pixels.data());
    // Alpha bits do not make a texel less black: the program reads colour only.
    pixels[777] = 0xFF000000u;
    opacity.setTile(6, pixels.data());
    // Tile 0 was never set and still counts as opaque. Untextured faces use that slot, so they
    // depend on this.
    EXPECT_TRUE(opacity.tileOpaque(0));
    EXPECT_TRUE(opacity.tileOpaque(5));
    EXPECT_FALSE(opacity.tileOpaque(6));

    struct Case {
        const char* what;
        std::int16_t texture;  // -1 untextured
        std::uint8_t alpha;    // 0 whole
        bool opaque;
    };
    // Texture n is drawn from tile n + 1: texture 4 reads the clean tile 5, and texture 5 reads
    // tile 6 with its single black texel.
    const Case cases[] = {{"untextured, whole", -1, 0, true},
                          {"tile without black", 4, 0, true},
                          {"tile with a black texel", 5, 0, false},
                          {"part alpha", -1, 56, false}};
    for (const Case& c : cases) {
        Emitter emitter;
        TestModel model;
        AddFrontFace(model);
        AddFrontFace(model, 300);
        // Only the second face differs from the plain first.
        model.textures = {-1, c.texture};
        model.alpha = {0, c.alpha};
        emitter.add(3, model);
        const ExecuteResult result = emitter.run(PlaceModel(3), 0, 4096, &opacity);
        ASSERT_EQ(result.mainCount, 6u) << c.what;
        // The first face is always untextured and whole, so an opaque result of false shows that
        // one face is enough to decide for the model.
        EXPECT_EQ(result.opaque, c.opaque) << c.what;
        // Without a table nothing is opaque.
        emitter.add(3, model);
        EXPECT_FALSE(emitter.run(PlaceModel(3)).opaque) << c.what;
    }

    // Triangles: the same rule per vertex; a slot off the 16 x 16 grid counts
    // as see-through.
    Emitter emitter;
    DrawCommand triangle{};
    triangle.kind = DrawCommandKind::Triangle;
    // Value initialisation leaves alpha at 0, which would make each triangle see-through whatever
    // its tile. The atlas slot stays 0, the untextured tile.
    for (SceneVertex& vertex : triangle.triangle.vertices) vertex.alpha = 0xFFFF;
    EXPECT_TRUE(emitter.run(triangle, 0, 4096, &opacity).opaque);
    // The low byte of a slot is the column and the high byte the row. Column 20 is beyond the last
    // column, 15, so it names no tile.
    triangle.triangle.vertices[2].atlasSlot = 20;
    EXPECT_FALSE(emitter.run(triangle, 0, 4096, &opacity).opaque);
    // Row 1 * 16 + column 5 is tile 21. It was never set, so it counts as opaque just as tile 0
    // does.
    triangle.triangle.vertices[2].atlasSlot = 5 + 256;  // row 1, column 5: tile 21
    EXPECT_TRUE(emitter.run(triangle, 0, 4096, &opacity).opaque);
    triangle.triangle.vertices[2].atlasSlot = 6;
    EXPECT_FALSE(emitter.run(triangle, 0, 4096, &opacity).opaque);
}

}  // namespace
}  // namespace mrth::tarnwick
