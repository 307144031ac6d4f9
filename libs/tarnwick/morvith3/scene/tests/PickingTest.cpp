// Scene-object tags, the picked-tag list, the click state, the pick ray and
// the model renderer's box and face picking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ModelTestMaker.h"
#include "tarnwick/morvith3/scene/PickRay.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// A tag packs x from bit 0, y from bit 7, the plane from bit 14, the kind from bit 16, one flag at
// bit 19 and a 32-bit id from bit 20.
TEST(SceneObjectTags, PackAndUnpack) {
    const SceneTagValue tag = SceneObjectTag::make(5, 7, 1, 2, false, 1234);
    // The low part adds up as 5 + (7 << 7) + (1 << 14) + (2 << 16) = 0x24385; the id 1234 sits
    // above it.
    EXPECT_EQ(tag, 1234ull * (1ull << 20) + 0x24385);
    EXPECT_EQ(SceneObjectTag::getId(tag), 1234u);
    EXPECT_EQ(SceneObjectTag::getX(tag), 5);
    EXPECT_EQ(SceneObjectTag::getY(tag), 7);
    EXPECT_EQ(SceneObjectTag::getPlane(tag), 1);
    EXPECT_TRUE(SceneObjectTag::isLocation(tag));

    // x at 127 and an id with all 32 bits set fill their fields, so a mask or shift that is off by
    // one would spill into a neighbour.
    const SceneTagValue wall = SceneObjectTag::makeLocation(127, 0, 3, false, 0xFFFFFFFFu, 3);
    EXPECT_EQ(SceneObjectTag::getLocationLayer(wall), 3);
    EXPECT_EQ(static_cast<std::uint32_t>(SceneObjectTag::getId(wall)), 0xFFFFFFFFu);
    EXPECT_EQ(SceneObjectTag::getKind(wall), SceneObjectTag::Location);
    EXPECT_FALSE(SceneObjectTag::isNotInteractable(wall));

    // Here the plane comes first, then x and y, unlike make. Bit 19 is set beforehand to show that
    // a move leaves it alone.
    const SceneTagValue moved = SceneObjectTag::setPosition(wall | 1ull << 19, 2, 100, 3);
    EXPECT_EQ(SceneObjectTag::getX(moved), 100);
    EXPECT_EQ(SceneObjectTag::getY(moved), 3);
    EXPECT_EQ(SceneObjectTag::getPlane(moved), 2);
    // Everything from bit 16 up, that is kind, flag and id, must survive the move.
    EXPECT_EQ(moved >> 16, (wall | 1ull << 19) >> 16);

    EXPECT_FALSE(SceneObjectTag::isInteractable(0));
    EXPECT_FALSE(SceneObjectTag::isInteractable(SceneObjectTag::NeverPicked));
    EXPECT_FALSE(SceneObjectTag::isInteractable(SceneObjectTag::make(1, 1, 0, 0, true, 9)));
    // Position and id are all zero here, so only the kind keeps this tag from being 0, which is
    // not interactable.
    EXPECT_TRUE(SceneObjectTag::isInteractable(SceneObjectTag::make(0, 0, 0, 4, false, 0)));
}

TEST(PickedTagList, KeepsTheFirstThousand) {
    PickedTags::begin(12, 34, true);
    // The drop counter is compared with its value from before the loop, because other tests share
    // the same static list.
    const std::uint64_t dropped = PickedTags::droppedTags();
    // The bound is inclusive, so 1001 tags with ids 0 to 1000 are offered. The last one is refused
    // and overwrites nothing, which leaves id 999 at index 999.
    for (std::int32_t k = 0; k <= PickedTags::Capacity; ++k)
        PickedTags::add(
            SceneObjectTag::make(k, k / 128, 0, 1, false, static_cast<std::uint32_t>(k)));
    EXPECT_EQ(PickedTags::getCount(), 1000);
    EXPECT_EQ(PickedTags::droppedTags(), dropped + 1);
    EXPECT_EQ(PickedTags::getId(999), 999u);
    EXPECT_EQ(PickedTags::getKind(5), 1);
    EXPECT_TRUE(PickedTags::isMouseAt(12, 34));
    EXPECT_FALSE(PickedTags::isMouseAt(12, 35));
    PickedTags::begin(1, 2, false);
    EXPECT_EQ(PickedTags::getCount(), 0);
    EXPECT_FALSE(PickedTags::getFlag());
}

// The click state is static in Scene, so each of these tests clears it on entry and again at the
// end.
TEST(TileClicks, ANonWalkRequestKeepsAResolvedWalk) {
    Scene::clearClickedTile();
    EXPECT_FALSE(Scene::setClickPosition(10, 11, true));
    EXPECT_TRUE(Scene::isClickRequested());
    Scene::resolveClickedTile(3, 4, 1);
    Scene::endClickRequest();
    EXPECT_TRUE(Scene::hasClickedTile());
    // True reports that the resolved walk was kept. The new position is then ignored: x stays 10,
    // the tile stays (3, 4) and no request is opened.
    EXPECT_TRUE(Scene::setClickPosition(50, 60, false));
    EXPECT_EQ(Scene::getClickX(), 10);
    EXPECT_EQ(Scene::getClickedTile().x, 3);
    EXPECT_FALSE(Scene::isClickRequested());
    Scene::clearClickedTile();
    EXPECT_FALSE(Scene::hasClickedTile());

    // A request no tile resolved leaves no clicked tile.
    EXPECT_FALSE(Scene::setClickPosition(5, 5, true));
    // Ending the request without a resolveClickedTile call in between is what a click that hits no
    // tile looks like.
    Scene::endClickRequest();
    EXPECT_FALSE(Scene::hasClickedTile());
    Scene::clearClickedTile();
}

TEST(TileClicks, AWalkAskedForAfterTheMenuOpenedUsesItsResolvedTile) {
    Scene::clearClickedTile();
    EXPECT_FALSE(Scene::setClickPosition(7, 8, false));
    Scene::resolveClickedTile(5, 6, 0);
    Scene::endClickRequest();
    // Resolved, but not a walk until one is asked for.
    EXPECT_FALSE(Scene::hasClickedTile());
    // Turns the tile already resolved into a walk without a second click position or another
    // resolve.
    Scene::requestWalkClick();
    ASSERT_TRUE(Scene::hasClickedTile());
    EXPECT_EQ(Scene::getClickedTile().x, 5);
    EXPECT_EQ(Scene::getClickedTile().y, 6);
    Scene::clearClickedTile();
    EXPECT_FALSE(Scene::hasClickedTile());
}

// Whether the segment mid +- half meets the box, by clipping the segment
// against the three slabs in doubles.
bool SegmentMeetsBox(const PickRay& ray, const ModelBox& box, std::int32_t x, std::int32_t y,
                     std::int32_t z) {
    // Points on the segment are mid + t * half with t from -1 to 1. Each axis narrows that range
    // to the part between the box's two faces.
    const double mid[3] = {double(ray.midX), double(ray.midY), double(ray.midZ)};
    const double half[3] = {double(ray.halfX), double(ray.halfY), double(ray.halfZ)};
    const double centre[3] = {double(box.centreX) + x, double(box.centreY) + y,
                              double(box.centreZ) + z};
    const double size[3] = {double(box.halfX), double(box.halfY), double(box.halfZ)};
    double low = -1.0, high = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        // Both faces are taken relative to mid, so dividing by half gives t directly. With from =
        // 50, to = 150 and half = 100, t runs from 0.5 to 1.5 and is cut to 0.5 to 1.
        const double from = centre[axis] - size[axis] - mid[axis];
        const double to = centre[axis] + size[axis] - mid[axis];
        // The segment does not move along this axis, so there is nothing to divide by: either it
        // lies between the faces throughout or it misses. Lying on a face counts as a hit.
        if (half[axis] == 0.0) {
            if (from > 0.0 || to < 0.0) return false;
            continue;
        }
        double a = from / half[axis], b = to / half[axis];
        // A negative half reaches the far face first, so the two ends are put in order.
        if (a > b) std::swap(a, b);
        low = std::max(low, a);
        high = std::min(high, b);
        // Equal ends still pass, so a segment that only touches the box meets it, and crossesBox
        // has to agree on such ties.
        if (low > high) return false;
    }
    return true;
}

TEST(PickRays, SeparatingAxesAgreeWithSlabClipping) {
    // The fixed seed makes a failing k repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> coordinate(-400, 400);
    // Extents may be 0, so flat and point-like boxes are covered too.
    std::uniform_int_distribution<std::int32_t> extent(0, 150);
    std::int32_t hits = 0, misses = 0;
    for (int k = 0; k < 20000; ++k) {
        PickRay ray;
        ray.midX = coordinate(random);
        ray.midY = coordinate(random);
        ray.midZ = coordinate(random);
        ray.halfX = coordinate(random);
        ray.halfY = coordinate(random);
        ray.halfZ = coordinate(random);
        // The ray is filled by hand instead of by computePickRay, so the absolute halves must be
        // set to match.
        ray.absHalfX = std::abs(ray.halfX);
        ray.absHalfY = std::abs(ray.halfY);
        ray.absHalfZ = std::abs(ray.halfZ);
        const ModelBox box{coordinate(random) / 4, coordinate(random) / 4, coordinate(random) / 4,
                           extent(random),         extent(random),         extent(random)};
        const std::int32_t x = coordinate(random), y = coordinate(random), z = coordinate(random);
        const bool expected = SegmentMeetsBox(ray, box, x, y, z);
        ASSERT_EQ(ray.crossesBox(box, x, y, z), expected) << k;
        (expected ? hits : misses)++;
    }
    // Floors, not exact counts: the distribution's output differs between standard libraries. They
    // make sure that both answers were really exercised.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 1000);
}

// The mouse starts at (200, 200), the centre of the 400 by 400 view, so a model drawn straight
// ahead lies under it. m_raster is declared before m_renderer, which is constructed from it.
class ModelPickingTest : public testing::Test {
protected:
    ModelPickingTest() : m_raster(400, 400), m_renderer(m_raster) {
        Rasteriser3D::initTables();
        m_raster.setDrawDistance(50);
        PickedTags::begin(200, 200, true);
    }
    // The list is static and outlives the fixture, so collecting is switched off for whatever runs
    // next.
    ~ModelPickingTest() override { PickedTags::begin(0, 0, false); }
    void Draw(Model& model, std::int32_t x, std::int32_t y, std::int32_t z, SceneTagValue tag,
              std::int32_t pitch = 0, std::int32_t yaw = 0) {
        // Pitch and yaw are indices into the tables, whose entries are 16.16 fixed point; the
        // tables must have been filled by initTables.
        const std::int32_t* sine = Rasteriser3D::getSineTable();
        const std::int32_t* cosine = Rasteriser3D::getCosineTable();
        m_renderer.drawRenderable(model, 0, sine[pitch], cosine[pitch], sine[yaw], cosine[yaw], x,
                                  y, z, tag, 0, nullptr, false);
    }

    const SceneTagValue m_tag = SceneObjectTag::make(1, 2, 0, 1, false, 77);
    test::RecordingRasteriser3D m_raster;
    SoftwareModelRenderer m_renderer;
};

TEST_F(ModelPickingTest, TheRayThroughAProjectedPointMeetsIt) {
    const std::int32_t pitch = 200, yaw = 100;
    const std::int32_t sP = Rasteriser3D::getSineTable()[pitch];
    const std::int32_t cP = Rasteriser3D::getCosineTable()[pitch];
    const std::int32_t sY = Rasteriser3D::getSineTable()[yaw];
    const std::int32_t cY = Rasteriser3D::getCosineTable()[yaw];
    // A point relative to the camera, projected as the renderer does.
    const std::int64_t x = 300, y = 500, z = 2000;
    // Yaw is applied first and pitch second, each product shifted back by 16. The order matters,
    // since the pitch step uses the depth that the yaw step produced.
    const std::int64_t zy = (z * cY - x * sY) >> 16;
    const std::int64_t xc = (z * sY + x * cY) >> 16;
    const std::int64_t yc = (y * cP - zy * sP) >> 16;
    const std::int64_t d = (y * sP + zy * cP) >> 16;
    ASSERT_GT(d, 50);
    PickedTags::begin(static_cast<std::int32_t>(200 + xc * 512 / d),
                      static_cast<std::int32_t>(200 + yc * 512 / d), true);
    ASSERT_TRUE(m_raster.computePickRay(sP, cP, sY, cY));
    // The division above drops less than a pixel, and a pixel spans d / 512 units, about 4 at most
    // for this point. A half size of 8 absorbs that.
    const ModelBox near{0, 0, 0, 8, 8, 8};
    EXPECT_TRUE(PickRay::current().crossesBox(near, 300, 500, 2000));
    EXPECT_FALSE(PickRay::current().crossesBox(near, 500, 500, 2000));

    // Zoom 0: no ray, nothing picked.
    PickedTags::begin(200, 200, true);
    m_raster.setZoom(0, 0);
    EXPECT_FALSE(m_raster.computePickRay(sP, cP, sY, cY));
    test::ModelMaker maker;
    maker.facing(-50, -50, 0, 10);
    Draw(maker.model(), 0, 0, 1000, m_tag);
    EXPECT_EQ(PickedTags::getCount(), 0);
}

TEST_F(ModelPickingTest, AModelAddsItsTagOnceAndABackFaceIsEnough) {
    test::ModelMaker many;
    // The long edge of each face runs through x = 0, y = 0, right under the mouse, so a hit on an
    // edge has to count.
    for (int k = 0; k < 5; ++k) many.facing(-50, -50, k, 10);
    Draw(many.model(), 0, 0, 1000, m_tag);
    EXPECT_EQ(m_raster.triangles().size(), 5u);
    ASSERT_EQ(PickedTags::getCount(), 1);
    EXPECT_EQ(PickedTags::getTag(0), m_tag);

    // Turned away: nothing drawn, still picked.
    m_raster.clear();
    test::ModelMaker back;
    const std::int32_t a = back.vertex(50, -50, 0);
    const std::int32_t b = back.vertex(-50, -50, 0);
    const std::int32_t c = back.vertex(-50, 50, 0);
    // The same corners as facing() would make, but listed a, c, b, which reverses the winding.
    back.face(a, c, b, 10, 1, 2);
    Draw(back.model(), 0, 0, 1000, m_tag);
    EXPECT_TRUE(m_raster.triangles().empty());
    // The list was not restarted, so the first model's tag is still counted.
    EXPECT_EQ(PickedTags::getCount(), 2);

    // Not interactable, or collecting off: no tag.
    Draw(many.model(), 0, 0, 1000, SceneObjectTag::NeverPicked);
    PickedTags::begin(200, 200, false);
    Draw(many.model(), 0, 0, 1000, m_tag);
    EXPECT_EQ(PickedTags::getCount(), 0);
}

TEST_F(ModelPickingTest, HiddenFacesNeverPickButTheBoxFlagPicksAtOnce) {
    test::ModelMaker hidden;
    const std::int32_t face = hidden.facing(-50, -50, 0, 10);
    // A third colour of -2 marks the face as hidden, which takes it out of both drawing and
    // picking.
    hidden.model().m_faceColourC[static_cast<std::size_t>(face)] = -2;
    Draw(hidden.model(), 0, 0, 1000, m_tag);
    EXPECT_EQ(PickedTags::getCount(), 0);
    EXPECT_TRUE(m_raster.triangles().empty());

    // The face stays hidden, so the tag that now appears comes from the box alone. The model has
    // been drawn before, so its bounds are reset after the margin changes and before the next
    // draw.
    hidden.model().m_boxMargin = 1;
    hidden.model().resetBounds();
    Draw(hidden.model(), 0, 0, 1000, m_tag);
    EXPECT_EQ(PickedTags::getCount(), 1);

    // A box the ray misses adds nothing.
    Draw(hidden.model(), 3000, 0, 1000, m_tag);
    EXPECT_EQ(PickedTags::getCount(), 1);
}

}  // namespace
}  // namespace mrth::tarnwick
