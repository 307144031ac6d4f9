// One game-view frame with 200 players and 100 NPCs in view, recording
// only (no GL: the commands go into the GPU renderer's recording record,
// which each iteration empties as the swap would): the entities put into
// the scene with their tile-centre stamps, the camera placed and shaken,
// picking begun, the scene drawn through the GPU-recording scene renderer
// and the overlays painted on the canvas. Beside it, in the same run, the
// bare Scene::draw of the same frame: the same 300 entities added, the
// scene prepared and drawn through the same renderer from the camera
// drawScene recorded, the entities cleared. Each pair runs over the
// builder's sample region with its sample actors (/0), and over the sample
// world's village with its bodies and villagers (/1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "regionminimap/RegionMinimap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sceneview/CacheRegion.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/SceneServices.h"
#include "viewcard/GameViewCard.h"
#include "web/ErrorReporter.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t Players = 200;
constexpr std::int32_t Npcs = 100;
// The tile the actors stand around: among the test region's locations, or
// on the village's road before the house.
constexpr std::int32_t TestFocusTile = 30;
constexpr std::int32_t VillageFocusTile = 52;
constexpr std::int32_t ViewWidth = 765;
constexpr std::int32_t ViewHeight = 503;
constexpr std::int32_t Cycle = 1000;

class IdleApplication final : public mrth::Application {
public:
    void OnFrame() override {}
};

// Actors on a 20 x 15 grid around the focus, one a tile, half of them off
// the tile centre.
void Place(Actor& actor, std::int32_t i, std::int32_t focus) {
    actor.m_fineX = (focus - 10 + i % 20) * 128 + (i % 2 == 0 ? 64 : 30);
    actor.m_fineY = (focus - 7 + i / 20) * 128 + 64;
    actor.m_pathX[0] = actor.m_fineX >> 7;
    actor.m_pathY[0] = actor.m_fineY >> 7;
}

enum World : std::int64_t { TestRegion = 0, Village = 1 };

// A body of the default kits (in the village: the sample world's).
std::shared_ptr<PlayerAppearance> DefaultBody() {
    auto appearance = std::make_shared<PlayerAppearance>();
    appearance->update(nullptr, {0, 0, 0, 0, 0}, 0, -1);
    return appearance;
}

// The sample world's cache, built once.
const mrth::test::SampleCache& VillageCache() {
    static const mrth::test::SampleCache cache = [] {
        mrth::test::SampleCache built;
        std::string error;
        if (!mrth::test::BuildSampleWorldCache(built, error)) {
            std::fprintf(stderr, "bench_view: %s\n", error.c_str());
            std::abort();
        }
        return built;
    }();
    return cache;
}

struct ViewFixture {
    explicit ViewFixture(World world) : renderer(application), client(reporter) {
        client.setWindowSize(ViewWidth, ViewHeight);
        client.setFrameDimensions(ViewWidth, ViewHeight);
        client.setContentSize(ViewWidth, ViewHeight);
        client.fitCanvas();
        client.loadingSubsystems().fonts->setTextFont(1, mrth::test::SampleOverlayFont());
        client.setScene(client.loadingSubsystems().scene->createScene(4, 104, 104, 25));
        const std::int32_t focus = world == Village ? VillageFocusTile : TestFocusTile;
        std::int32_t npcType = 0;
        if (world == Village) {
            std::string error;
            village = mrth::test::CacheRegion::BuildInto(*client.scene(), VillageCache(), error);
            if (!village) {
                std::fprintf(stderr, "bench_view: %s\n", error.c_str());
                std::abort();
            }
            npcType = mrth::test::SampleWorldIds::Npc::Villager;
        } else {
            archives = std::make_unique<mrth::test::SampleActorArchives>();
            (void)mrth::test::BuildSampleRegion(*client.scene(), mrth::test::SampleLocations::Place);
        }
        client.setCycleCount(Cycle);
        client.setLocalPlayerIndex(1);
        std::vector<std::int32_t> active;
        for (std::int32_t i = 1; i <= Players; ++i) {
            std::shared_ptr<Player> player = client.createPlayer(i);
            player->m_appearance =
                world == Village ? DefaultBody() : mrth::test::SampleAppearance();
            Place(*player, i, focus);
            player->m_overheadText = i % 10 == 0 ? "hello" : "";
            player->m_overheadCycles = 100;
            active.push_back(i);
        }
        client.setActivePlayers(active);
        const std::shared_ptr<const NpcType> type = getNpcType(npcType);
        for (std::int32_t i = 0; i < Npcs; ++i) {
            std::shared_ptr<Npc> npc = client.addActiveNpc(i);
            npc->m_type = type;
            Place(*npc, Players + i, focus);
        }
        CameraState& camera = client.viewCamera().state();
        camera.focusX = focus * 128 + 64;
        camera.focusY = focus * 128 + 64;
        camera.pitchBase = 300;
    }
    // What the swap does to the recording record; the commands of the frame
    // are counted first.
    void emptyRecord() {
        GpuFrameRecord& record = renderer.RecordingRecord();
        commands = record.commands.size();
        record.commands.clear();
        record.modelUploads.clear();
        record.modelReleases.clear();
    }

    // The test region's definitions, or the village's cache installed.
    std::unique_ptr<mrth::test::SampleActorArchives> archives;
    std::unique_ptr<mrth::test::CacheRegion> village;
    IdleApplication application;
    GpuRenderer renderer;
    mrth::ErrorReporter reporter;
    Client client;
    std::size_t commands = 0;
};

void BM_DrawScene(benchmark::State& state) {
    ViewFixture fixture(static_cast<World>(state.range(0)));
    for (auto _ : state) {
        fixture.client.drawScene(0, 0, ViewWidth, ViewHeight, nullptr);
        fixture.emptyRecord();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Players + Npcs));
    state.counters["commands"] = static_cast<double>(fixture.commands);
}
BENCHMARK(BM_DrawScene)->Arg(TestRegion)->Arg(Village)->Unit(benchmark::kMicrosecond);

void BM_BareSceneDraw(benchmark::State& state) {
    ViewFixture fixture(static_cast<World>(state.range(0)));
    // The camera drawScene placed, as it wrote it into the record.
    fixture.client.drawScene(0, 0, ViewWidth, ViewHeight, nullptr);
    const GpuFrameRecord& record = fixture.renderer.RecordingRecord();
    const std::int32_t x = record.cameraX;
    const std::int32_t height = record.cameraHeight;
    const std::int32_t y = record.cameraY;
    const std::int32_t pitch = record.cameraPitch;
    const std::int32_t yaw = record.cameraYaw;
    const std::int32_t topPlane = record.cameraTopPlane;
    fixture.emptyRecord();
    Scene& scene = *fixture.client.scene();
    GpuSceneRenderer& renderer = *fixture.client.loadingSubsystems().scene->sceneRenderer();
    std::vector<std::shared_ptr<Actor>> actors;
    for (std::int32_t i = 1; i <= Players; ++i) actors.push_back(fixture.client.getPlayer(i));
    for (std::int32_t i = 0; i < Npcs; ++i) actors.push_back(fixture.client.getNpc(i));
    for (auto _ : state) {
        for (const std::shared_ptr<Actor>& actor : actors)
            scene.addEntitySized(0, actor->m_fineX, actor->m_fineY, 0, 60, actor, 0, 1, false,
                                 SceneHighlight{}, SceneAnchor{});
        renderer.getRasteriser().beginFrame();
        renderer.beginScene(Cycle, false);
        scene.prepareDraw(x, height, y, pitch, yaw, topPlane);
        scene.draw(renderer, height, topPlane, Cycle);
        scene.drawDeferred(Cycle);
        scene.clearEntities();
        fixture.emptyRecord();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Players + Npcs));
    state.counters["commands"] = static_cast<double>(fixture.commands);
}
BENCHMARK(BM_BareSceneDraw)->Arg(TestRegion)->Arg(Village)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
