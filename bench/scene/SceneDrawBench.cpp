// Scene::draw over a dense region (every tile painted, walls, decorations
// and objects on many) with warm visibility maps and a renderer that draws
// nothing, beside the least traversal: one visit of each tile of the same
// window reading its records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "scenetrace/TraceRenderable.h"
#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneRenderer.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace {

using namespace mrth::tarnwick;

// Builds one 104 by 104 scene and times two ways of going through it, each at draw distances 25,
// 40 and 90. region() builds the scene on first use and hands the same one to both benchmarks,
// before their timed loops start. The draw benchmark repeats prepareDraw, draw and drawDeferred
// against a renderer whose drawing calls do no drawing; the visit benchmark prepares once, then
// reads the tiles inside the frame's bounds. The draw distance is set through a static call and
// outlives a benchmark, so each one sets its own before its loop.
class NullModels final : public ModelRenderer {
public:
    explicit NullModels(Rasteriser3D& rasteriser) : ModelRenderer(rasteriser) {}
    void drawModel(const Model&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, std::int32_t, std::int32_t) override {}
    void drawModelScaled(const Model&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void drawRenderable(Renderable& renderable, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, std::int32_t, std::int32_t x, std::int32_t, std::int32_t,
                        SceneTagValue, std::int32_t, const void*, bool) override {
        // Marking the arguments as used keeps an optimiser that sees through the call from
        // dropping the work that produced them.
        benchmark::DoNotOptimize(&renderable);
        benchmark::DoNotOptimize(x);
    }
};

class NullSceneRenderer final : public SceneRenderer {
public:
    NullSceneRenderer() : m_rasteriser(512, 334), m_models(m_rasteriser) {}
    Rasteriser3D& getRasteriser() override { return m_rasteriser; }
    ModelRenderer& getModelRenderer() override { return m_models; }
    void beginScene(std::int32_t, bool) override {}
    void drawTilePaint(Scene&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t tileX, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t) override {
        benchmark::DoNotOptimize(tileX);
    }
    void drawTileModel(Scene&, const TileModel& tile, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        benchmark::DoNotOptimize(&tile);
    }
    void outlineTiles(Scene&, std::int32_t, const CameraAngles&, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, const Highlight&) override {}
    void outlineAround(Scene&, std::int32_t, const CameraAngles&, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, const Highlight&) override {}

private:
    // Has to stay declared above m_models, which is built on a reference to it: members are
    // constructed in declaration order, whatever the initialiser list says.
    mrth::test::RecordingRasteriser3D m_rasteriser;
    NullModels m_models;
};

constexpr std::int32_t Side = 104;
// The centre of tile 52 at 128 units a tile: 52 * 128 + 64 = 6720. It is passed for both
// horizontal axes, so the camera stands in the middle of the region.
constexpr std::int32_t CameraFine = 52 * 128 + 64;
constexpr std::int32_t CameraHeight = -800;
constexpr std::int32_t Pitch = 300;
constexpr std::int32_t Yaw = 600;

// The dense region, built once.
struct DenseRegion {
    // The heights are one larger than the tile count, so that index x + 1 still exists for the
    // last tile, 103. They are declared before scene because its constructor takes them.
    DenseRegion() : heights(Side + 1), scene(4, Side, Side, 25, heights) {
        // The fixed seed gives the same random sequence on every run, which keeps timings
        // comparable.
        std::mt19937 random(104);
        const auto chance = [&](int in) { return random() % static_cast<unsigned>(in) == 0; };
        const auto model = mrth::test::TraceRenderable::make("m", 200);
        constexpr std::int32_t Walls[] = {1, 2, 4, 8, 16, 32, 64, 128};
        for (std::int32_t x = 0; x < Side; ++x) {
            for (std::int32_t y = 0; y < Side; ++y) {
                TileFloor floor;
                floor.x = x;
                floor.y = y;
                scene.addTile(floor);
                const ScenePlacement at{0, x, y, 0, 0, 0};
                // The orientation is drawn only when the chance succeeds, so changing one density
                // shifts the random numbers for everything placed afterwards and yields a
                // different region.
                if (chance(3)) scene.addWallObject(at, model, nullptr, Walls[random() % 8], 0);
                if (chance(6)) scene.addWallDecoration(at, model, nullptr, 1, 0, 0, 0);
                if (chance(4)) scene.addGroundDecoration(at, model);
                if (chance(4))
                    scene.addGameObject(at, 1 + random() % 2, 1 + random() % 2, model, 0);
            }
        }
        scene.initPlane(0);
        VisibilityParameters view;
        for (std::size_t p = 0; p < view.baseHeights.size(); ++p)
            view.baseHeights[p] = 400 + static_cast<std::int32_t>(p) * 100;
        // The same size as the rasteriser in NullSceneRenderer; change the two together.
        view.viewportWidth = 512;
        view.viewportHeight = 334;
        scene.resetVisibilityMaps(view);
    }
    PlaneMap<std::int32_t> heights;
    Scene scene;
};

DenseRegion& region() {
    static DenseRegion dense;
    return dense;
}

void BM_SceneDraw(benchmark::State& state) {
    Scene& scene = region().scene;
    // At distance 90 a camera on tile 52 would reach from tile -38 to tile 142, so there the
    // region's edges, not the distance, limit what can be drawn.
    Scene::setDrawDistance(static_cast<std::int32_t>(state.range(0)));
    NullSceneRenderer renderer;
    for (auto _ : state) {
        scene.prepareDraw(CameraFine, CameraHeight, CameraFine, Pitch, Yaw, 0);
        scene.draw(renderer, CameraHeight, 3, 0);
        scene.drawDeferred(0);
    }
    state.counters["tags"] = static_cast<double>(scene.drawnTags().size());
}
BENCHMARK(BM_SceneDraw)->Arg(25)->Arg(40)->Arg(90)->Unit(benchmark::kMicrosecond);

// Reference: each tile of the window visited once, its records read.
void BM_SceneWindowVisit(benchmark::State& state) {
    Scene& scene = region().scene;
    Scene::setDrawDistance(static_cast<std::int32_t>(state.range(0)));
    // Once is enough here: the camera never moves, and the loop needs only the frame's start and
    // end tiles, the end being exclusive.
    scene.prepareDraw(CameraFine, CameraHeight, CameraFine, Pitch, Yaw, 0);
    const SceneFrameState& frame = scene.frame();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t plane = 0; plane < scene.planes(); ++plane) {
            for (std::int32_t x = frame.startX; x < frame.endX; ++x) {
                for (std::int32_t y = frame.startY; y < frame.endY; ++y) {
                    const std::shared_ptr<SceneTile> tile = scene.getTile(plane, x, y);
                    if (!tile) continue;
                    if (tile->paint) sum += tile->paint->colours[0];
                    if (tile->wall) sum += tile->wall->orientationA;
                    if (tile->wallDecoration) sum += tile->wallDecoration->orientationA;
                    if (tile->groundDecoration) sum += tile->groundDecoration->height;
                    for (std::int32_t i = 0; i < tile->objectCount; ++i)
                        sum += tile->objects[static_cast<std::size_t>(i)]->worldX;
                }
            }
        }
        // The sum exists only to keep the reads above alive; its value has no meaning.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SceneWindowVisit)->Arg(25)->Arg(40)->Arg(90)->Unit(benchmark::kMicrosecond);

}  // namespace
