// The recording rasteriser and model renderer: the commands a frame
// records, the model cache's store and release lists, picking.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "GpuRecordingFixture.h"
#include "ModelTestMaker.h"
#include "TextureTestArchives.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/HslLightness.h"
#include "tarnwick/morvith3/scene/SceneConsoleToggles.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

using test::GpuRecordingFixture;

// Adds nothing to the shared fixture; it gives the rasteriser tests a suite name of their own.
class GpuRasteriserTest : public GpuRecordingFixture {};

TEST_F(GpuRasteriserTest, ViewportOperationsGiveOneCommandWithTheStateAtTheNextRecord) {
    // The setters below record nothing themselves. They leave a pending viewport state that is
    // written once, when the next triangle is recorded. The second fill finds the state unchanged,
    // so the list is one Viewport and two Triangle commands.
    raster.beginFrame();
    raster.setViewportArea(10, 99, 0, 0, 600, 400);
    EXPECT_EQ(targets.frame.viewportX, 10);
    EXPECT_EQ(targets.frame.viewportWidth, 600);
    raster.setViewport(100, 50, 300, 250);
    raster.setCentre(350, 260);
    raster.setZoom(700, 60);
    raster.fillFlatTriangle(0, 10, 0, 0, 0, 10, 5);
    raster.fillFlatTriangle(0, 10, 0, 0, 0, 10, 6);
    ASSERT_EQ(commands().size(), 3u);
    ASSERT_EQ(commands()[0].kind, DrawCommandKind::Viewport);
    const ViewportChange& v = commands()[0].viewport;
    // The centre is an offset from the middle of the 640 x 480 target: 350 - 320 = 30 and 260 -
    // 240 = 20. The clip rectangle is in target pixels, so the area's x of 10 is added to the
    // viewport's left of 100, giving 110, and the width is 300 - 100 = 200.
    EXPECT_EQ(v.centreX, 30);
    EXPECT_EQ(v.centreY, 20);
    EXPECT_EQ(v.zoom, 700);
    EXPECT_EQ(v.zoom2, 60);
    EXPECT_EQ(v.clipX, 110);
    EXPECT_EQ(v.clipY, 50);
    EXPECT_EQ(v.clipWidth, 200);
    EXPECT_EQ(v.clipHeight, 200);
    EXPECT_EQ(count(DrawCommandKind::Triangle), 2u);
    // Screen-space triangles carry the zoom as z.
    EXPECT_EQ(triangles()[1].vertices[2].z, 700);
    EXPECT_EQ(triangles()[1].vertices[2].colour, 6);
}

TEST_F(GpuRasteriserTest, ClipRectangleIsTheViewportInsideTheTarget) {
    struct Case {
        std::int32_t left, top, right, bottom;
        std::int32_t x, y, width, height;  // width -1: no clipping
    };
    const Case cases[] = {
        {0, 0, 640, 480, 0, 0, -1, 480},         // the whole target
        {100, 50, 300, 250, 100, 50, 200, 200},  // inside
        {600, 0, 700, 480, 600, 0, 40, 480},     // cut on the right
        {700, 0, 800, 480, 700, 0, -60, 480},    // outside: keeps its width
        {0, 500, 640, 600, 0, 500, -1, -20},     // no height: no clipping
    };
    raster.setViewportArea(0, 0, 0, 0, 640, 480);
    for (const Case& c : cases) {
        // The clip width runs from the viewport's left to the nearer of its right edge and the
        // target's: left 600 gives 640 - 600 = 40, and left 700 gives 640 - 700 = -60. That stays
        // negative rather than becoming 0, and differs from the -1 that means no clipping.
        raster.setViewport(c.left, c.top, c.right, c.bottom);
        // The pending values are read straight from the recording side, so no triangle is needed
        // to bring out a Viewport command.
        const ViewportChange& v = renderer.RecordingViewport().values;
        EXPECT_EQ(v.clipWidth, c.width) << c.left << "," << c.top;
        // With a width of -1 the rest of the rectangle has no meaning, so the other columns of
        // those rows are not compared.
        if (c.width != -1) {
            EXPECT_EQ(v.clipX, c.x);
            EXPECT_EQ(v.clipY, c.y);
            EXPECT_EQ(v.clipHeight, c.height);
        }
    }
}

TEST_F(GpuRasteriserTest, VerticesCarryTheAlphaWordAndOutOfRangeTrianglesAreDropped) {
    raster.m_alpha = 0;
    // Arguments come in threes: the y values, the x values, the depths, then the colours. Vertex 0
    // takes the first of each, so 1 to 12 gives it y 1, x 4, z 7 and colour 10.
    raster.emitVertices(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    raster.m_alpha = 128;
    // Coordinates of -32,767 and 32,767 fit a signed 16-bit value and are kept. The two calls
    // after this one go past that range, in x with 40,000 and in y with -33,000, and each loses
    // its whole triangle, which leaves two in the list.
    raster.emitVertices(-32'767, 0, 0, 32'767, 0, 0, 1, 1, 1, 1, 2, 3);
    raster.emitVertices(0, 0, 0, 40'000, 0, 0, 1, 1, 1, 1, 2, 3);
    raster.fillGouraudTriangle(0, -33'000, 0, 0, 0, 1, 1, 2, 3);
    const auto found = triangles();
    ASSERT_EQ(found.size(), 2u);
    const SceneVertex& first = found[0].vertices[0];
    EXPECT_EQ(first.x, 4);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(first.z, 7);
    EXPECT_EQ(first.colour, 10);
    // m_alpha 0 gives the full word, 255 * 256 + 255 = 0xFFFF, while 128 gives 128 * 256 + 255 =
    // 33,023.
    EXPECT_EQ(first.alpha, 0xFFFF);
    EXPECT_EQ(first.atlasSlot, 0);
    EXPECT_EQ(found[1].vertices[0].alpha, 128 * 256 + 255);
    EXPECT_EQ(found[1].vertices[0].y, -32'767);

    // Slot 0 marks an untextured vertex, so the id is raised by one, then split into a row (high
    // byte) and a column (low byte) of 16 per row: 14 + 1 = 15 is row 0, column 15; 15 + 1 = 16 is
    // row 1, column 0, which is 256; 40 + 1 = 41 is row 2, column 9.
    EXPECT_EQ(GpuRasteriser3D::atlasSlot(0), 1);
    EXPECT_EQ(GpuRasteriser3D::atlasSlot(14), 15);
    EXPECT_EQ(GpuRasteriser3D::atlasSlot(15), 256);
    EXPECT_EQ(GpuRasteriser3D::atlasSlot(40), 2 * 256 + 9);
}

TEST_F(GpuRasteriserTest, ATextureNotInTheAtlasYetIsRecordedUntexturedInCameraSpace) {
    auto archives = test::TextureTestArchives::Sample();
    auto provider = std::make_shared<TextureProvider>(archives.textures.archive(),
                                                      archives.sprites.archive(), 20, 1.0, 128);
    // The provider is set on the class, not on this raster, so it would stay in place for later
    // tests; the end of the test takes it out again.
    Rasteriser3D::setTextureProvider(provider);
    presenter.setRenderer(&renderer);
    const std::int32_t average = provider->getAverageColour(2);

    // Before any sync: the lit average colour at the camera-space points.
    raster.fillTexturedTriangle(10, 20, 30, 40, 50, 60, 500, 600, 700, 64, 100, 32, 0.0f, 1.0f,
                                0.5f, 0.0f, 0.0f, 1.0f, 2);
    ASSERT_EQ(triangles().size(), 1u);
    // Vertex 1 takes the middle value of each group of three: y 20, x 50, depth 600 and light 100.
    SceneVertex v = triangles()[0].vertices[1];
    EXPECT_EQ(v.x, 50);
    EXPECT_EQ(v.y, 20);
    EXPECT_EQ(v.z, 600);
    EXPECT_EQ(v.atlasSlot, 0);
    EXPECT_EQ(v.colour, multiplyHslLightness(average, 100));

    // The sync takes every texture: now textured, with the scroll offset.
    renderer.SetReady(true);
    // Both the ready flag and the drawable window are set before beginFrame, whose sync clears
    // texturesDirty; the textured checks below depend on that.
    renderer.RecordingRecord().windowDrawable = 1;
    raster.beginFrame();
    ASSERT_FALSE(raster.texturesDirty());
    // The offsets are changed after the sync, so the coordinates checked below show that they are
    // read when the triangle is recorded.
    provider->getTexture(2)->m_horizontalOffset = 5;
    provider->getTexture(2)->m_verticalOffset = 7;
    commands().clear();
    raster.fillTexturedTriangle(10, 20, 30, 40, 50, 60, 500, 600, 700, 64, 200, 1, 0.0f, 1.0f, 0.5f,
                                0.0f, 0.0f, 2.25f, 2);
    ASSERT_EQ(triangles().size(), 1u);
    const TrianglePayload t = triangles()[0];
    EXPECT_EQ(t.vertices[0].atlasSlot, GpuRasteriser3D::atlasSlot(2));
    // The light values 64, 200 and 1 are held to the range 2 to 126 and added to 0x400, so 200
    // becomes 126 and 1 becomes 2.
    EXPECT_EQ(t.vertices[0].colour, 0x400 + 64);
    EXPECT_EQ(t.vertices[1].colour, 0x400 + 126);
    EXPECT_EQ(t.vertices[2].colour, 0x400 + 2);
    // Coordinates are scaled by 128 and the scroll offset is added, without wrapping at 128: u 1.0
    // gives 5 + 128 = 133, u 0.5 gives 5 + 64 = 69, and v 2.25 gives 7 + 288 = 295.
    EXPECT_EQ(t.vertices[1].u, 5 + 128);
    EXPECT_EQ(t.vertices[2].u, 5 + 64);
    EXPECT_EQ(t.vertices[2].v, 7 + 288);

    // A coordinate that is not finite: untextured again.
    commands().clear();
    raster.fillTexturedTriangle(10, 20, 30, 40, 50, 60, 500, 600, 700, 64, 100, 32,
                                std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f, 0.0f, 0.0f,
                                std::numeric_limits<float>::infinity(), 2);
    ASSERT_EQ(triangles().size(), 1u);
    EXPECT_EQ(triangles()[0].vertices[0].atlasSlot, 0);
    presenter.setRenderer(nullptr);
    Rasteriser3D::setTextureProvider(nullptr);
}

class GpuModelRecorderTest : public GpuRecordingFixture {
protected:
    GpuModelRenderer& models() { return scene.gpuModels(); }
    // Draws through the scene-object path with nothing turned: each sine is 0 and each cosine
    // 65536, which is 1.0 in 16.16 fixed point. Tag 0 is the default for tests that do not look at
    // picking.
    void draw(Model& model, std::int32_t x, std::int32_t z, SceneTagValue tag = 0,
              bool outlineOnly = false, const ModelOutline* outline = nullptr) {
        models().drawRenderable(model, 0, 0, 65536, 0, 65536, x, 0, z, tag, 0, outline,
                                outlineOnly);
    }
    static std::shared_ptr<Model> facingModel() {
        test::ModelMaker maker;
        maker.facing(-50, -50, 0, 10);
        return maker.shared();
    }
    const SceneTagValue m_tag = SceneObjectTag::make(1, 2, 0, 1, false, 77);
};

TEST_F(GpuModelRecorderTest, UnusedModelsAreEvictedAfterAHundredFramesAndStoredAgain) {
    struct Case {
        std::int32_t drawn;
        std::int32_t later;
        bool evicted;
    };
    // The limit is on the difference of frame numbers: 109 - 10 = 99 keeps the model, 110 - 10 =
    // 100 evicts it.
    for (const Case c :
         {Case{10, 109, false}, Case{10, 110, true}, Case{0, 99, false}, Case{500, 1000, true}}) {
        SCOPED_TRACE(c.later);
        // The renderer is shared by all the cases, so its lists are emptied here or the counts
        // below would include the case before.
        GpuFrameRecord& record = renderer.RecordingRecord();
        record.modelUploads.clear();
        record.modelReleases.clear();
        commands().clear();
        const auto model = facingModel();
        scene.beginScene(c.drawn, true);
        draw(*model, 0, 1000);
        ASSERT_EQ(record.modelUploads.size(), 1u);
        EXPECT_EQ(record.modelUploads[0].modelId, model->m_id);
        // Storing the model clears m_changed, which is why the second draw uploads nothing.
        // Eviction sets it to 1 again, and that makes the draw after it upload the model a second
        // time.
        EXPECT_EQ(model->m_changed, 0);
        EXPECT_EQ(model->m_lastUsedFrame, c.drawn);
        ASSERT_EQ(count(DrawCommandKind::Model), 1u);
        EXPECT_EQ(commands().back().model.modelId, model->m_id);
        EXPECT_EQ(models().trackedCount(), 1u);

        // Drawn again while stored: no second upload, still one entry.
        draw(*model, 0, 1000);
        EXPECT_EQ(record.modelUploads.size(), 1u);
        EXPECT_EQ(models().trackedCount(), 1u);

        // Eviction happens at the start of a scene, not at a draw, so the release is already
        // listed before the model is drawn again.
        scene.beginScene(c.later, true);
        EXPECT_EQ(record.modelReleases.size(), c.evicted ? 1u : 0u);
        EXPECT_EQ(models().trackedCount(), c.evicted ? 0u : 1u);
        EXPECT_EQ(model->m_changed, c.evicted ? 1 : 0);
        draw(*model, 0, 1000);
        EXPECT_EQ(record.modelUploads.size(), c.evicted ? 2u : 1u);
        scene.beginScene(c.later + 1000, true);  // leaves nothing tracked
    }
}

TEST_F(GpuModelRecorderTest, ATransientModelIsStoredAtEachDrawAndNeverTracked) {
    const auto model = facingModel();
    // m_scratch marks the model as transient: it is uploaded like another, but gets no tracking
    // entry and its m_lastUsedFrame stays at -1, so the eviction at beginScene has nothing to do
    // for it.
    model->m_scratch = 1;
    draw(*model, 0, 1000);
    EXPECT_EQ(renderer.RecordingRecord().modelUploads.size(), 1u);
    EXPECT_EQ(models().trackedCount(), 0u);
    EXPECT_EQ(model->m_lastUsedFrame, -1);
    model->m_changed = 1;
    draw(*model, 0, 1000);
    EXPECT_EQ(renderer.RecordingRecord().modelUploads.size(), 2u);
    EXPECT_EQ(models().trackedCount(), 0u);
}

TEST_F(GpuModelRecorderTest, WithModelsOffSceneObjectsRecordNothingButTilesAndSlotZeroDo) {
    const auto model = facingModel();
    // The toggle returns the new state and is static, so it must be switched back before the test
    // ends; the console toggle test below expects all switches to start on.
    ASSERT_FALSE(GpuModelRenderer::toggleModels());
    draw(*model, 0, 1000);
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(renderer.RecordingRecord().modelUploads.empty());
    // drawModel and emitVertices record triangles directly and do not look at the switch. The
    // model has one face, so each call adds one triangle.
    models().drawModel(*model, 0, 0, 0, 0, 0, 0, 1000);
    EXPECT_EQ(count(DrawCommandKind::Triangle), 1u);
    raster.emitVertices(0, 0, 10, 0, 10, 0, 100, 100, 100, 5, 5, 5);
    EXPECT_EQ(count(DrawCommandKind::Triangle), 2u);
    ASSERT_TRUE(GpuModelRenderer::toggleModels());
    draw(*model, 0, 1000);
    EXPECT_EQ(count(DrawCommandKind::Model), 1u);
}

TEST_F(GpuModelRecorderTest, ASlotZeroModelLandsOnTheSoftwarePixels) {
    test::ModelMaker maker;
    maker.facing(-50, -50, 0, 10);
    maker.facing(20, 30, 40, 20, 60);
    const std::int32_t a = maker.vertex(-80, 10, 0), b = maker.vertex(0, 90, 20),
                       c = maker.vertex(60, -40, 10);
    maker.face(a, b, c, 30, 30, -1);
    test::RecordingRasteriser3D software(640, 480);
    SoftwareModelRenderer reference(software);
    // The same arguments go to both renderers, so the software one serves as the reference for
    // face order and for projected positions.
    reference.drawModel(maker.model(), 100, 300, 0, 0, 30, -20, 900);
    models().drawModel(maker.model(), 100, 300, 0, 0, 30, -20, 900);
    const auto recorded = triangles();
    ASSERT_EQ(recorded.size(), software.triangles().size());
    // Without this, two empty lists would agree and the loop would check nothing.
    ASSERT_FALSE(recorded.empty());
    for (std::size_t k = 0; k < recorded.size(); ++k) {
        const auto& values = software.triangles()[k].values;
        for (int corner = 0; corner < 3; ++corner) {
            const SceneVertex& v = recorded[k].vertices[corner];
            // The software values hold the three y first and then the three x, in screen pixels.
            // Recorded vertices are relative to the centre, so it is added back; one pixel is
            // allowed for rounding.
            EXPECT_NEAR(v.x + raster.m_centreX, values[3 + corner], 1);
            EXPECT_NEAR(v.y + raster.m_centreY, values[corner], 1);
        }
    }
}

TEST_F(GpuModelRecorderTest, PickingStopsFarAwayAndTheBoxFlagAddsAtOnce) {
    struct Case {
        std::int32_t z;
        bool boxFlag;
        bool hidden;  // every face -2
        bool picked;
    };
    for (const Case c : {Case{5000, true, false, true}, Case{6000, true, false, false},
                         Case{1000, true, true, true}, Case{1000, false, true, false},
                         Case{1000, false, false, true}}) {
        SCOPED_TRACE(c.z);
        // The mouse sits at the middle of the target, where a model at x 0 is drawn. Beginning
        // again empties the list, so each case counts from zero.
        PickedTags::begin(320, 240, true);
        test::ModelMaker maker;
        const std::int32_t face = maker.facing(-50, -50, 0, 10);
        if (c.hidden) maker.model().m_faceColourC[static_cast<std::size_t>(face)] = -2;
        // With the flag set the model's box is enough to pick it, even when every face is hidden;
        // without it a visible face has to be hit. The distance limit comes first: at 6000 the
        // flag does not help.
        maker.model().m_boxMargin = c.boxFlag ? 1 : 0;
        draw(maker.model(), 0, c.z, m_tag);
        EXPECT_EQ(PickedTags::getCount(), c.picked ? 1 : 0);
    }
    // Outline-only draws record but never pick.
    PickedTags::begin(320, 240, true);
    const auto model = facingModel();
    const ModelOutline outline{0x1234, 3, 0, 0};
    commands().clear();
    draw(*model, 0, 1000, m_tag, true, &outline);
    EXPECT_EQ(PickedTags::getCount(), 0);
    ASSERT_EQ(count(DrawCommandKind::Model), 1u);
    EXPECT_EQ(commands().back().model.outlineOnly, 1);
    EXPECT_EQ(commands().back().model.outlineColour, 0x1234);
    EXPECT_EQ(commands().back().model.outlineWidth, 3);
}

TEST_F(GpuModelRecorderTest, FacePickingUsesAFivePixelMarginAndBackFacesCount) {
    // The face's screen box is x 295..345, y 215..265.
    test::ModelMaker front;
    front.facing(-50, -50, 0, 10);
    test::ModelMaker back;
    // The same square corner positions are joined in the opposite winding, so this face is turned
    // away from the camera.
    const std::int32_t a = back.vertex(50, -50, 0), b = back.vertex(-50, -50, 0),
                       c = back.vertex(-50, 50, 0);
    back.face(a, c, b, 10, 1, 2);
    test::ModelMaker hidden;
    hidden.model().m_faceColourC[static_cast<std::size_t>(hidden.facing(-50, -50, 0, 10))] = -2;
    struct Case {
        Model* model;
        std::int32_t mouseX;
        bool hit;
    };
    // The margin is inclusive on both sides: 345 + 5 = 350 and 295 - 5 = 290 hit, one pixel
    // further misses. Facing does not matter to the pick, but a colour of -2 rules the face out.
    for (const Case c : {Case{&front.model(), 350, true}, Case{&front.model(), 351, false},
                         Case{&front.model(), 290, true}, Case{&front.model(), 289, false},
                         Case{&back.model(), 320, true}, Case{&hidden.model(), 320, false}}) {
        PickedTags::begin(c.mouseX, 240, true);
        EXPECT_EQ(models().pickFaces(*c.model, 0, 0, 65536, 0, 65536, 0, 0, 1000), c.hit)
            << c.mouseX;
    }
    // Hidden faces are not drawn either.
    models().drawModel(hidden.model(), 0, 0, 0, 0, 0, 0, 1000);
    EXPECT_TRUE(triangles().empty());
}

// Each console name flips its own switch and only that one; an unknown
// name changes nothing.
TEST(SceneConsoleToggles, EachNameFlipsItsOwnSwitch) {
    // The order here must match the names below, since index i is used for both.
    const auto states = [] {
        return std::array<bool, 3>{GpuModelRenderer::modelsEnabled(),
                                   GpuSceneRenderer::groundEnabled(),
                                   FramePresenter::getInstance().uploadEnabled()};
    };
    const std::array<bool, 3> start = states();
    // The switches are shared by the whole process, so this also fails if an earlier test left one
    // off.
    ASSERT_EQ(start, (std::array<bool, 3>{true, true, true}));
    const char* const names[] = {"models", "ground", "suspend"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        bool state = true;
        ASSERT_TRUE(runSceneConsoleToggle(names[i], state));
        EXPECT_FALSE(state);
        std::array<bool, 3> expected = start;
        expected[i] = false;
        EXPECT_EQ(states(), expected);
        // The second call flips the switch back, so each round starts from the same states and the
        // test leaves nothing changed.
        ASSERT_TRUE(runSceneConsoleToggle(names[i], state));
        EXPECT_TRUE(state);
        EXPECT_EQ(states(), start);
    }
    bool state = false;
    // A near miss of "models": names have to match exactly.
    EXPECT_FALSE(runSceneConsoleToggle("model", state));
    EXPECT_FALSE(state);
    EXPECT_EQ(states(), start);
    // A toggle added to the table fails here until its name and its state are added above.
    EXPECT_EQ(sceneConsoleToggles().size(), std::size(names));
}

}  // namespace
}  // namespace mrth::tarnwick
