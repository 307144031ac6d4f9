// One game-view frame with 200 players and 100 NPCs in view: the entities
// put into the scene with their tile-centre stamps, the camera placed and
// shaken, picking begun, the scene prepared and the overlays walked. No
// window: nothing is recorded for a GPU. Beside it, in the same run, the
// bare scene part of the same frame (the same 300 entities added to the
// scene, the frame prepared, the entities cleared).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "web/ErrorReporter.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t Players = 200;
constexpr std::int32_t Npcs = 100;
constexpr std::int32_t FocusFine = 52 * 128 + 64;

// Actors on a 20 x 15 grid around the focus, one a tile, half of them
// off the tile centre.
void Place(Actor& actor, std::int32_t i) {
    actor.m_fineX = (42 + i % 20) * 128 + (i % 2 == 0 ? 64 : 30);
    actor.m_fineY = (45 + i / 20) * 128 + 64;
    actor.m_pathX[0] = actor.m_fineX >> 7;
    actor.m_pathY[0] = actor.m_fineY >> 7;
}

struct ViewFixture {
    ViewFixture() : client(reporter) {
        resetTerrainGrids();
        client.setScene(std::make_unique<Scene>(4, 104, 104, 25));
        client.setLocalPlayerIndex(1);
        std::vector<std::int32_t> active;
        for (std::int32_t i = 1; i <= Players; ++i) {
            std::shared_ptr<Player> player = client.createPlayer(i);
            player->m_appearance = std::make_shared<PlayerAppearance>();
            Place(*player, i);
            player->m_overheadText = i % 10 == 0 ? "hello" : "";
            active.push_back(i);
        }
        client.setActivePlayers(active);
        auto type = std::make_shared<const NpcType>();
        for (std::int32_t i = 0; i < Npcs; ++i) {
            std::shared_ptr<Npc> npc = client.addActiveNpc(i);
            npc->m_type = type;
            Place(*npc, Players + i);
        }
        CameraState& camera = client.viewCamera().state();
        camera.focusX = FocusFine;
        camera.focusY = FocusFine;
        camera.pitchBase = 300;
    }
    mrth::ErrorReporter reporter;
    Client client;
};

void BM_DrawScene(benchmark::State& state) {
    ViewFixture fixture;
    for (auto _ : state) {
        fixture.client.drawScene(0, 0, 765, 503, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Players + Npcs));
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMicrosecond);

void BM_BareSceneFrame(benchmark::State& state) {
    ViewFixture fixture;
    Scene& scene = *fixture.client.scene();
    std::vector<std::shared_ptr<Actor>> actors;
    for (std::int32_t i = 1; i <= Players; ++i) actors.push_back(fixture.client.getPlayer(i));
    for (std::int32_t i = 0; i < Npcs; ++i) actors.push_back(fixture.client.getNpc(i));
    for (auto _ : state) {
        for (const std::shared_ptr<Actor>& actor : actors)
            scene.addEntitySized(0, actor->m_fineX, actor->m_fineY, 0, 60, actor, 0, 1, false,
                                 SceneHighlight{}, SceneAnchor{});
        scene.prepareDraw(FocusFine, -1000, FocusFine - 1000, 300, 0, 3);
        scene.clearEntities();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Players + Npcs));
}
BENCHMARK(BM_BareSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
