/*
 * Builds a small game world in memory, draws one frame of its view through the GPU renderer and
 * returns the image shown. DrawGameViewCard sets up the rasteriser tables, textures and actor
 * archives, then gives CardRenderer a callback that creates a client, builds the sample region,
 * fills it with actors and draws it. The archives are installed process-wide, so their owner has
 * to live across the whole drawing. Actor timings are offsets from one fixed cycle, which keeps
 * the picture the same from run to run.
 */
#include "viewcard/GameViewCard.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "gpuframecard/GpuFrameCard.h"
#include "regionminimap/RegionMinimap.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/HealthBar.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/SceneServices.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "web/ErrorReporter.h"

namespace mrth::test {
namespace {

using tarnwick::Client;

constexpr std::int32_t Width = GameViewCardSide;
constexpr std::int32_t Height = GameViewCardSide;
// The frame's cycle: overheads, hint blinking and the hitsplats' motion are
// fixed by it.
constexpr std::int32_t Cycle = 1000;
constexpr std::int32_t LocalIndex = 1;
// The builder's guard, a spot animation without a sequence (the
// projectile) and one with a sequence (on a tile).
constexpr std::int32_t GuardNpc = 0;
constexpr std::int32_t StillSpotAnim = 1;
constexpr std::int32_t BurstSpotAnim = 0;
constexpr std::int32_t HitsplatId = 0;
// In the band between the squares' locations, where the login puts the
// player.
constexpr std::int32_t FocusTileX = 52;
constexpr std::int32_t FocusTileY = 48;

// A tile is 128 fine units wide, so tile 52 has its centre at 52 * 128 + 64 = 6720.
std::int32_t TileCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

// The model's id is the first number and the second is 0, so ids with gaps between them are kept
// as they are.
std::vector<ConfigFile> SampleModelFiles() {
    std::vector<ConfigFile> files;
    for (const std::int32_t id : SampleModelIds()) files.push_back({id, 0, SampleModelFile(id)});
    return files;
}

// Serves for both installing and removing: null pointers detach the type loaders. The appearance
// model cache is emptied in both cases, since models built from the earlier archives would
// otherwise still be used.
void InstallActorArchives(tarnwick::Archive* config, tarnwick::Archive* models) {
    tarnwick::setIdentKitTypeArchives(config, models);
    tarnwick::setNpcTypeArchives(config, models);
    tarnwick::setSpotAnimTypeArchives(config, models);
    tarnwick::setSeqTypeArchives(config, nullptr, nullptr);
    tarnwick::PlayerAppearance::clearModelCache();
}

// The position is held twice, in fine units and as the first path tile, and the two must name the
// same tile.
std::shared_ptr<tarnwick::Player> AddPlayer(Client& client, std::int32_t index,
                                            std::int32_t tileX, std::int32_t tileY,
                                            const char* name) {
    std::shared_ptr<tarnwick::Player> player = client.createPlayer(index);
    player->m_appearance = SampleAppearance();
    player->m_name = tarnwick::PlayerName(name);
    player->m_fineX = TileCentre(tileX);
    player->m_fineY = TileCentre(tileY);
    player->m_pathX[0] = tileX;
    player->m_pathY[0] = tileY;
    return player;
}

// The harness client's world: the local player with an overhead text, a
// second player hurt (a bar and two hitsplats), a guard NPC talking, a
// projectile in flight between them and a spot animation on a tile.
void PopulateWorld(Client& client) {
    client.setLocalPlayerIndex(LocalIndex);
    // The times below are set around this count: what should be visible has begun before 1000 and
    // ends after it.
    client.setCycleCount(Cycle);
    std::shared_ptr<tarnwick::Player> local =
        AddPlayer(client, LocalIndex, FocusTileX, FocusTileY, "Local");
    local->m_overheadText = "Hello there";
    local->m_overheadCycles = 100;
    std::shared_ptr<tarnwick::Player> other =
        AddPlayer(client, 2, FocusTileX + 2, FocusTileY + 1, "Other");
    auto bar = std::make_shared<tarnwick::HealthBar>(0, std::make_shared<tarnwick::HealthBarType>());
    bar->put(Cycle - 40, 30, 12, 0);
    other->m_healthBars.push_back(bar);
    // Four parallel arrays with one entry per slot. Slots 0 and 1 carry the values 7 and 12 and
    // end at cycles 1040 and 1060, after the frame; slots 2 and 3 have type -1 and so are empty.
    other->m_hitsplatType = {HitsplatId, HitsplatId, -1, -1};
    other->m_hitsplatValue = {7, 12, 0, 0};
    other->m_hitsplatType2 = {-1, -1, -1, -1};
    other->m_hitsplatEndCycle = {Cycle + 40, Cycle + 60, -1, -1};
    // Lists the second player alone; the local player is known to the client through its index.
    const std::vector<std::int32_t> active{2};
    client.setActivePlayers(active);
    client.gameView().nameDisplayOptions = 4;  // names over other players

    std::shared_ptr<tarnwick::Npc> guard = client.addActiveNpc(0);
    // Looked up in the installed archives, so SampleActorArchives must exist by now.
    guard->m_type = tarnwick::getNpcType(GuardNpc);
    guard->m_fineX = TileCentre(FocusTileX - 2);
    guard->m_fineY = TileCentre(FocusTileY + 2);
    guard->m_pathX[0] = FocusTileX - 2;
    guard->m_pathY[0] = FocusTileY + 2;
    guard->m_overheadText = "Halt!";
    guard->m_overheadColour = 1;
    guard->m_overheadCycles = 100;

    const std::int32_t plane = 0;
    const std::int32_t startX = TileCentre(FocusTileX - 2);
    const std::int32_t startY = TileCentre(FocusTileY + 2);
    // Starts on the guard's tile, offset by 80 from the ground height there. Cycles 990 and 1030
    // lie on either side of the frame's 1000, which puts it in flight. The height lookups need the
    // region's terrain to be built already.
    auto projectile = std::make_shared<tarnwick::Projectile>(
        StillSpotAnim, plane, startX, startY,
        tarnwick::getTileHeightAt(startX, startY, plane) - 80, Cycle - 10, Cycle + 30, 16, 0, 0,
        80);
    const std::int32_t endX = TileCentre(FocusTileX + 2);
    const std::int32_t endY = TileCentre(FocusTileY + 1);
    // Aims at the second player's tile with the same offset of 80 and the same cycle, 990, as the
    // start.
    projectile->setDestination(endX, endY, tarnwick::getTileHeightAt(endX, endY, plane) - 80,
                               Cycle - 10);
    client.projectiles().push_back(projectile);
    const std::int32_t spotX = TileCentre(FocusTileX + 1);
    const std::int32_t spotY = TileCentre(FocusTileY - 2);
    // Stands at ground height and dates from cycle 999, one before the frame.
    client.spotAnimations().push_back(std::make_shared<tarnwick::SpotAnimation>(
        BurstSpotAnim, plane, spotX, spotY, tarnwick::getTileHeightAt(spotX, spotY, plane), 0,
        Cycle - 1));

    // The focus is written straight into the camera state, at the centre of the local player's
    // tile, so the view does not depend on any earlier camera movement.
    tarnwick::CameraState& camera = client.viewCamera().state();
    camera.focusX = TileCentre(FocusTileX);
    camera.focusY = TileCentre(FocusTileY);
    camera.focusHeight = tarnwick::getTileHeightAt(camera.focusX, camera.focusY, plane) - 50;
    camera.pitchBase = 383;
    camera.yawBase = 0;
}

// The drawing thread's part: the harness client draws one frame of its game
// view and hands it to the main thread. False when the region did not build.
bool RecordFrame(tarnwick::GpuRenderer& renderer) {
    // Declared before the client that is given it, so it is destroyed after the client.
    ErrorReporter reporter;
    Client client(reporter);
    client.setWindowSize(Width, Height);
    client.setFrameDimensions(Width, Height);
    client.setContentSize(Width, Height);
    client.fitCanvas();
    tarnwick::SoftwareRenderContext& context = client.renderContext();
    client.loadingSubsystems().fonts->setTextFont(1, SampleOverlayFont());
    client.setScene(client.loadingSubsystems().scene->createScene(4, 104, 104, 25));
    const bool built = BuildSampleRegion(*client.scene(), SampleLocations::Place);
    if (built) {
        // No archive is installed for hitsplats. The type is made by hand and put in the cache
        // under the key of HitsplatId, where the lookup for the second player's two hitsplats
        // finds it.
        auto splat = std::make_shared<tarnwick::HitsplatType>();
        splat->m_text = "%1";
        splat->m_textColour = 0xFFFFFF;
        splat->m_moveY = 8;
        tarnwick::hitsplatTypeStore().cache().insert(std::move(splat),
                                                     tarnwick::definitionKey(HitsplatId));
        // Has to follow BuildSampleRegion, since the actors and the camera take their heights from
        // the terrain.
        PopulateWorld(client);
        client.drawScene(0, 0, Width, Height, nullptr);
    }
    // The hand-over happens either way: the main thread waits at the
    // barrier.
    renderer.RecordingRecord().windowDrawable = 1;
    context.Rebind(0, 0);
    // The cache is process-wide, so the handmade type is removed here and does not reach later
    // users.
    tarnwick::hitsplatTypeStore().cache().clear();
    return built;
}

}  // namespace

// The installed pointers lead into this object's members, so it must stay alive and in place while
// actor types are being loaded.
SampleActorArchives::SampleActorArchives()
    : m_config(SampleConfigFiles()), m_models(SampleModelFiles(), 7) {
    InstallActorArchives(&m_config.archive(), &m_models.archive());
}

// The body runs before the members are destroyed, so the loaders let go of the archives while
// these still exist. It installs null, not whatever was there before.
SampleActorArchives::~SampleActorArchives() {
    InstallActorArchives(nullptr, nullptr);
}

// A filled slot holds KitBase plus the kit's number, here kits 0 and 1; the other slots keep the
// zero they start with.
std::shared_ptr<tarnwick::PlayerAppearance> SampleAppearance() {
    auto appearance = std::make_shared<tarnwick::PlayerAppearance>();
    tarnwick::PlayerAppearance::Slots slots{};
    slots[8] = tarnwick::PlayerAppearance::KitBase + 0;   // hair
    slots[11] = tarnwick::PlayerAppearance::KitBase + 1;  // torso
    appearance->update(&slots, {}, 0, -1);
    return appearance;
}

// Encodes the sample glyphs and decodes them again, so the font takes the same path as one read
// from an archive. Glyphs and metrics must come from the same SampleFont.
std::shared_ptr<const tarnwick::Font> SampleOverlayFont() {
    const SampleFontFiles font = SampleFont(0);
    return tarnwick::decodeFont(EncodeSpriteArchive(font.glyphs), font.metrics);
}

bool DrawGameViewCard(render::ImmediateRenderContext& main, RgbaImage& shown,
                      std::string& error) {
    tarnwick::Rasteriser3D::initTables();
    tarnwick::Rasteriser3D::setBrightness(0.8);
    const SampleTextureSource textures;
    // Not named again, but held for its constructor and destructor. Being declared before the
    // card, it outlives it.
    const SampleActorArchives actors;

    tarnwick::FramePresenter& presenter = tarnwick::FramePresenter::getInstance();
    CardRenderer card(presenter);
    bool built = false;
    if (!card.RecordAndShow(
            main, Width, Height, [&] { built = RecordFrame(card.renderer()); }, shown, error))
        return false;
    // A successful RecordAndShow does not prove that there is a view in the image: RecordFrame
    // hands its frame over even when the region failed, and reports that only through built.
    if (!built) {
        error = "the sample region did not build";
        return false;
    }
    return true;
}

}  // namespace mrth::test
