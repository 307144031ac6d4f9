/*
 * Builds a small scene whose pieces each provoke one ordering rule, draws it through a recording
 * renderer and returns the record as text. The constructor places everything once; draw() then
 * sets up the view, runs the main pass and runs the deferred pass, all writing to the renderer it
 * is given. The order of the add calls is part of the test data, because entities at equal
 * positions are expected in list order. Each piece has its own name and an id from 1 to 15, which
 * keeps the trace lines apart.
 */
#include "scenetrace/TraceRegion.h"

#include "scenetrace/TraceRenderable.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::test {
namespace {

using tarnwick::SceneHighlight;
using tarnwick::SceneObjectTag;
using tarnwick::ScenePlacement;

constexpr std::int32_t SteepPitch = 383;
constexpr std::int32_t Fine = 128;

// The fine coordinate of a tile's middle: tile 7 gives 7 * 128 + 64 = 960.
std::int32_t centre(std::int32_t tile) {
    return tile * Fine + Fine / 2;
}

// A floor with one underlay colour throughout; shape and overlay colours keep their defaults
// unless the caller sets them afterwards, as the hidden overlay does.
tarnwick::TileFloor paint(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t colour) {
    tarnwick::TileFloor floor;
    floor.plane = plane;
    floor.x = x;
    floor.y = y;
    for (std::int32_t& c : floor.underlayColours) c = colour;
    return floor;
}

// The tag repeats the placement's own tile and plane, so the two cannot disagree.
ScenePlacement at(std::int32_t plane, std::int32_t x, std::int32_t y, std::uint32_t id) {
    ScenePlacement placement;
    placement.plane = plane;
    placement.x = x;
    placement.y = y;
    placement.tag = SceneObjectTag::makeLocation(x, y, plane, false, id, 2);
    return placement;
}

std::shared_ptr<TraceRenderable> named(const char* name, std::int32_t height = 0) {
    return TraceRenderable::make(name, height);
}

// The tile is derived from the fine position by whole division, so 484 and 394 both fall on tile
// 3. That tile is passed as both ends of the bounds, which keeps the entity on a single tile.
void addEntity(tarnwick::Scene& scene, const char* name, std::int32_t fineX, std::int32_t fineY,
               std::uint32_t id) {
    const std::int32_t tx = fineX / Fine;
    const std::int32_t ty = fineY / Fine;
    scene.addEntityWithBounds(0, fineX, fineY, 0, named(name), 0,
                              SceneObjectTag::make(tx, ty, 0, SceneObjectTag::Npc, false, id), tx,
                              ty, tx, ty, SceneHighlight{}, tarnwick::SceneAnchor{});
}

}  // namespace

// Twelve tiles in a row have thirteen corners, hence Side + 1 for the heights. The scene is built
// from m_heights, so that member must stay declared before m_scene.
TraceRegion::TraceRegion() : m_heights(Side + 1), m_scene(4, Side, Side, 25, m_heights) {
    tarnwick::Scene& s = m_scene;
    for (std::int32_t x = 0; x < Side; ++x) {
        // The colour is unique to the tile, since y stays below Side: (3, 3) gets 100 + 36 + 3 =
        // 139, and the whole plane runs from 100 to 243. The other floors use colours outside that
        // range.
        for (std::int32_t y = 0; y < Side; ++y) s.addTile(paint(0, x, y, 100 + x * Side + y));
    }
    s.initPlane(0);

    // A diagonal wall waiting for the bench in front of it.
    s.addWallObject(at(0, 3, 3, 1), named("wallNW"), nullptr, 16, 0);
    s.addGameObject(at(0, 2, 3, 2), 2, 1, named("bench"), 0);
    // A 2 x 2 location drawn once, after its four floors.
    s.addGameObject(at(0, 8, 8, 3), 2, 2, named("hall"), 0);
    // A bridge over a wall and a boat.
    s.addTile(paint(1, 1, 9, 7000));
    s.addWallObject(at(0, 1, 9, 4), named("underWall"), nullptr, 1, 0);
    s.addGameObject(at(0, 1, 9, 5), 1, 1, named("underBoat"), 0);
    // Called once the plane-1 floor and the plane-0 wall and boat are in place on this tile.
    s.setBridge(1, 9);
    // A diagonal decoration: one half with the floor, one when finished.
    s.addWallDecoration(at(0, 8, 4, 6), named("diagA", 50), named("diagB", 50), 256, 0, 10, 20);
    // Items on a table 200 high.
    s.addGameObject(at(0, 9, 5, 7), 1, 1, named("table"), 0);
    s.addItemPile(0, 9, 5, 0, named("pile1"),
                  SceneObjectTag::make(9, 5, 0, SceneObjectTag::GroundItems, false, 8),
                  named("pile2"), named("pile3"), SceneHighlight{});
    // The table is named without a height, so its model height is 0 and the 200 has to be set on
    // the pile by hand. The pile must have been added first to be fetched here.
    s.getItemPile(0, 9, 5)->tallestObjectHeight = 200;
    // A hidden overlay two planes up, its decoration still shown.
    tarnwick::TileFloor hidden = paint(2, 5, 9, 0);
    hidden.shape = 1;
    hidden.overlayColours[0] = 900;
    hidden.overlayColours[1] = 900;
    hidden.overlayColours[2] = tarnwick::Scene::HiddenColour;
    hidden.overlayColours[3] = 900;
    s.addTile(hidden);
    s.addGroundDecoration(at(2, 5, 9, 9), named("deck2"));
    // Equal distance keys: the farther first; equal positions: list order.
    addEntity(s, "near1", 3 * Fine + 100, centre(7), 10);
    // Both entities stand on tile (3, 7), but the camera's fine x is 832: this one is 438 away
    // along x and near1 only 348. It is added second, so list order alone would not put it first.
    addEntity(s, "far1", 3 * Fine + 10, centre(7), 11);
    addEntity(s, "tie1", centre(7), 3 * Fine + 30, 12);
    addEntity(s, "tie2", centre(7), 3 * Fine + 30, 13);
    // Highlights after the scene: a model and a tile.
    const SceneHighlight glow{500, 2, 0, SceneHighlight::OutlineModel | SceneHighlight::AfterScene};
    s.addObject(0, 2, 6, 1, 1, centre(2), centre(6), 0, named("glow"), 0, false,
                SceneObjectTag::makeLocation(2, 6, 0, false, 14, 2), 0, glow,
                tarnwick::SceneAnchor{2, 6, 1, 1});
    s.setTileHighlight(
        0, 10, 10,
        SceneHighlight{600, 1, 0, SceneHighlight::OutlineTile | SceneHighlight::AfterScene});
    // An anchor outline drawn with the object.
    const SceneHighlight marked{
        700, 3, 40,
        SceneHighlight::OutlineTile | SceneHighlight::FillTile | SceneHighlight::AnchorTiles};
    // Unlike the glow, these flags leave out AfterScene, so the outline belongs to the main pass
    // and not to the deferred one.
    s.addObject(0, 10, 2, 1, 1, centre(10), centre(2), 0, named("marked"), 0, false,
                SceneObjectTag::makeLocation(10, 2, 0, false, 15, 2), 0, marked,
                tarnwick::SceneAnchor{10, 2, 1, 1});
}

// The order matters: the visibility maps and player plane are set before the frame is prepared,
// and the note goes in between the two passes so that the trace shows which highlights were held
// back.
void TraceRegion::draw(TraceSceneRenderer& renderer, std::int32_t maxPlane) {
    tarnwick::VisibilityParameters open;
    open.baseHeights.fill(2000);
    open.viewportWidth = 100000;
    open.viewportHeight = 100000;
    m_scene.resetVisibilityMaps(open);
    m_scene.setPlayerPlane(PlayerPlane);
    m_scene.prepareDraw(CameraFine, CameraHeight, CameraFine, SteepPitch, 0, 0);
    m_scene.draw(renderer, CameraHeight, maxPlane, 0);
    renderer.note("deferred");
    m_scene.drawDeferred(0);
}

// A fresh region and renderer for each call, so no lines from an earlier trace are carried over.
std::string traceRegion() {
    TraceRegion region;
    TraceSceneRenderer renderer;
    region.draw(renderer);
    return renderer.text();
}

}  // namespace mrth::test
