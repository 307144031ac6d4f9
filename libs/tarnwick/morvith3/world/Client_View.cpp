// The game view: one frame of the 3D scene fitted to its rectangle, the
// entities put into the scene for that frame, the camera placed and shaken,
// and the small per-frame services of the view (roof hiding, sky colour and
// fog, the walk destination, the special area, brightness and draw
// distance).
#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/StartupTables.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/interface/InterfaceServices.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/GpuModelRenderer.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/AnimatedLocation.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientCameraWorld.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

// Zoom values are relative to a view 334 high. setGameViewport blends its two zoom settings
// between this height and 434, and drawScene scales the result to the real window height.
constexpr std::int32_t ViewReferenceHeight = 334;
constexpr std::int32_t ViewUpperHeight = 434;
constexpr std::int32_t ZoomAspectScale = 512;
constexpr std::uint32_t BarColour = 0xff000000;
constexpr std::int32_t ManyPlayers = 200;
constexpr std::int32_t ManyPlayersLowMemory = 50;
// The last fine position of tile 103: 13311 >> 7 = 103, while 13312 would already be tile 104.
constexpr std::int32_t FineRegionEnd = 13311;
constexpr std::int32_t RoofScanMaxPitch = 310;
constexpr std::int32_t HighCameraClearance = 800;
constexpr std::int32_t DestinationTrigger = 47;
constexpr std::int32_t TilePositionPacket = 79;
constexpr std::int32_t TilePositionPacketBytes = 9;

// Halves away from zero, in single precision.
std::int32_t RoundWindow(std::int32_t value, float scale) {
    return static_cast<std::int32_t>(std::lround(static_cast<float>(value) * scale));
}

bool InRegion(std::int32_t tileX, std::int32_t tileY) {
    return tileX >= 0 && tileX < RegionTiles && tileY >= 0 && tileY < RegionTiles;
}

bool IsRoofed(std::int32_t plane, std::int32_t tileX, std::int32_t tileY) {
    return (tileFlags().get(plane, tileX, tileY) & TileRoof) != 0;
}

}  // namespace

// Created on first use. The camera world comes first because the camera is built on a reference to
// it, and it must live as long as the camera.
ViewCamera& Client::viewCamera() {
    if (!m_viewCamera) {
        m_cameraWorld = std::make_unique<ClientCameraWorld>(*this);
        m_viewCamera = std::make_unique<ViewCamera>(*m_cameraWorld);
    }
    return *m_viewCamera;
}

// The const getters do not create the camera; until viewCamera has been called they answer from a
// default CameraState.
std::int32_t Client::cameraPitch() const {
    return m_viewCamera ? m_viewCamera->state().pitchBase : CameraState{}.pitchBase;
}

std::int32_t Client::cameraYaw() const {
    return m_viewCamera ? m_viewCamera->state().yawBase : CameraState{}.yawBase;
}

std::int32_t Client::cameraPitchRate() const {
    return m_viewCamera ? m_viewCamera->state().pitchVelocity : 0;
}

// The order of the writes is the packet's layout: 2 bytes for x, 1 for the plane, 4 for the camera
// value and 2 for y make the 9 bytes reserved. A report not made for the camera still sends the 4
// bytes, as 0.
void Client::sendTilePosition(std::int32_t worldX, std::int32_t worldY, std::int32_t plane,
                              bool cameraReport) {
    Buffer packet(TilePositionPacketBytes);
    packet.writeShort(worldX);
    packet.writeByte128Minus(plane);
    packet.writeIntME(cameraReport ? m_serverView.cameraSnapValue : 0);
    packet.writeShortAdd128(worldY);
    (void)sendClientBody(TilePositionPacket, packet);
}

void Client::drawGameView(std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
    drawScene(x, y, width, height, nullptr);
    // Reset after the frame, because drawScene hands this count to the projectiles, spot
    // animations and textures. Cleared earlier, they would be given 0; left standing, the same
    // cycles would be passed on again.
    m_sceneClock = 0;
}

// Draws one frame in a fixed order: entities in, rectangle fitted, camera placed and shaken,
// picking begun, scene drawn, overlays on top, and then the camera and zoom put back. Later steps
// read what earlier ones store in m_view and the camera state, so moving one can make it use the
// previous frame's values.
void Client::drawScene(std::int32_t viewX, std::int32_t viewY, std::int32_t viewWidth,
                       std::int32_t viewHeight, ViewOverlayContext* overlayContext) {
    GameViewState& view = m_view;
    const std::uint64_t t0 = NowNanoseconds();
    const std::uint64_t nowMsAtStart = t0 / NanosecondsPerMillisecond;
    // Goes back to 0 instead of overflowing. claimTileCentre uses the number as its stamp for this
    // frame, so it must change before entities are added.
    view.frameCounter = view.frameCounter == INT32_MAX ? 0 : view.frameCounter + 1;

    // The destination is cleared once the first entry of the player's path reaches it.
    if (m_localPlayerHandle && m_localPlayerHandle->m_pathX[0] == m_serverView.destinationX &&
        m_localPlayerHandle->m_pathY[0] == m_serverView.destinationY) {
        setDestination(0, 0);
    }
    addEntitiesToScene();

    // Fits the view and stores rectangle and zoom in m_view; the edges and the scaled zoom below
    // are computed from those, not from the parameters.
    setGameViewport(viewX, viewY, viewWidth, viewHeight, true);
    const float scale = m_renderContext ? m_renderContext->Viewport().Scale() : 1.0f;
    // The edges are rounded, not the size, so that adjoining rectangles meet. At scale 1.5 a view
    // at 3 with width 3 runs from 5 to 9 and is 4 wide, though 3 * 1.5 alone would round to 5.
    const std::int32_t left = RoundWindow(view.viewX, scale);
    const std::int32_t top = RoundWindow(view.viewY, scale);
    const std::int32_t right = RoundWindow(view.viewX + view.viewWidth, scale);
    const std::int32_t bottom = RoundWindow(view.viewY + view.viewHeight, scale);
    // A window height of 668 with zoom 512 gives 668 * 512 / 334 = 1024. The result is at least 1,
    // even for an empty rectangle.
    view.scaledZoom = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::int64_t{bottom - top} * view.zoom / ViewReferenceHeight));
    // During resizing the maps are left alone and the last size is not updated, so the first frame
    // after it still sees the difference and rebuilds them.
    if (!inSizeOrMoveLoop() &&
        (right - left != view.lastWindowWidth || bottom - top != view.lastWindowHeight)) {
        rebuildVisibilityMaps(right - left, bottom - top);
        view.lastWindowWidth = right - left;
        view.lastWindowHeight = bottom - top;
    }

    // There may be no scene renderer. The frame then still runs its camera, picking and overlay
    // steps, and each use of the rasteriser is guarded.
    GpuSceneRenderer* const renderer = m_loadingSubsystems->scene->sceneRenderer();
    Rasteriser3D* const rasteriser = renderer ? &renderer->getRasteriser() : nullptr;
    if (rasteriser) {
        rasteriser->beginFrame();
        if (auto* gpu = dynamic_cast<GpuRasteriser3D*>(rasteriser); gpu && m_renderContext)
            gpu->setViewportArea(m_renderContext->Viewport().OriginX(), 0, left, top, right,
                                 bottom);
        rasteriser->setClip(left, top, right, bottom);
        rasteriser->applyClip();
    }

    // The camera of this frame.
    ViewCamera& camera = viewCamera();
    CameraState& cameraState = camera.state();
    const float fraction = m_tickFraction;
    // The floor is kept at 256 times the pitch unit: a floor of 38400 keeps the pitch at 150 or
    // more before orbitPitch sees it.
    const std::int32_t pitch =
        camera.orbitPitch(std::max(camera.getCameraPitch(fraction), cameraState.pitchFloor / 256));
    const std::int32_t yaw = camera.getCameraYaw(fraction);
    // The distance grows with the pitch, for example 128 * 3 + 600 = 984. rebuildVisibilityMaps
    // uses the same formula, so a change here must be made there too.
    camera.placeOrbitCamera(cameraState.focusX, cameraState.focusHeight, cameraState.focusY, pitch,
                            yaw, pitch * 3 + 600, view.viewHeight);
    // Read after the camera is placed but before it is shaken, so that a shake cannot move the
    // camera across a tile edge and make roofs flicker.
    const std::int32_t topPlane =
        cameraState.scripted ? getTopVisiblePlane() : getTopVisiblePlaneScan();
    // The view without shake is kept here and restored near the end; otherwise each frame would
    // shake the already shaken camera and it would drift away.
    const CameraView saved{cameraState.x, cameraState.height, cameraState.y, cameraState.pitch,
                           cameraState.yaw};
    CameraView shaken = saved;
    camera.applyShake(shaken);
    // The state holds the shaken view until after the overlays, so that they are placed with the
    // same camera as the scene.
    cameraState.x = shaken.x;
    cameraState.height = shaken.height;
    cameraState.y = shaken.y;
    cameraState.pitch = shaken.pitch;
    cameraState.yaw = shaken.yaw;
    m_frameCamera = shaken;

    // Picking: an open menu keeps the position it was opened at.
    bool inside = false;
    const InterfaceServices& interfaces = *m_loadingSubsystems->interfaces;
    if (interfaces.hasMenu() && interfaces.isMenuOpen()) {
        PickedTags::begin(PickedTags::getMouseX(), PickedTags::getMouseY(), false);
    } else {
        // With a mini menu open or no render context, the position stays at -1 and falls outside a
        // view whose left edge is at 0 or beyond.
        std::int32_t mouseX = -1;
        std::int32_t mouseY = -1;
        if (isMiniMenuClosed() && m_renderContext)
            m_renderContext->Viewport().CanvasToWindow(m_mouseX, m_mouseY, mouseX, mouseY);
        // The right and bottom edges are exclusive: with left 0 and right 512, position 511 is
        // inside and 512 is not.
        inside = mouseX >= left && mouseX < right && mouseY >= top && mouseY < bottom;
        PickedTags::begin(mouseX - left, mouseY - top, inside);
    }

    std::int32_t savedZoom = 0;
    if (renderer) {
        renderer->beginScene(m_cycleCount, inside);
        // The zoom found here is put back after the draw, so the view's zoom lasts for the scene
        // only.
        savedZoom = rasteriser->getZoom();
        rasteriser->setZoom(view.scaledZoom, view.zoom);
        GpuModelStatistics& statistics = GpuModelRenderer::statistics();
        statistics.recorded = 0;
        statistics.cached = 0;
        statistics.latestDrawNanoseconds = 0;
    }
    if (GpuRenderer* const gpu = GpuRenderer::Instance()) {
        GpuFrameRecord& record = gpu->RecordingRecord();
        record.cameraX = shaken.x;
        record.cameraHeight = shaken.height;
        record.cameraY = shaken.y;
        record.cameraPitch = shaken.pitch;
        record.cameraYaw = shaken.yaw;
        record.cameraTopPlane = topPlane;
    }

    if (view.sceneDrawingEnabled && m_scene) {
        m_scene->prepareDraw(shaken.x, shaken.height, shaken.y, shaken.pitch, shaken.yaw, topPlane);
        // The counter is compared before and after the draw; if it moved, an animated location was
        // drawn and the next cycle needs a new frame.
        const std::uint64_t animated = AnimatedLocation::animatedModels();
        if (renderer) m_scene->draw(*renderer, shaken.height, topPlane, m_cycleCount);
        // A running location animation steps with the cycles.
        if (AnimatedLocation::animatedModels() != animated)
            m_frameChanges.redrawNextCycle(m_cycleCount);
        m_scene->drawDeferred(m_cycleCount);
        if (m_localPlayerHandle) {
            // Sky and fog follow the tile the player stands on, not the camera's.
            const std::int32_t tileX = m_localPlayerHandle->m_fineX >> 7;
            const std::int32_t tileY = m_localPlayerHandle->m_fineY >> 7;
            if (InRegion(tileX, tileY)) {
                // Packs plane, x and y into one number with y running fastest; environmentFogStart
                // takes it apart in the same order.
                const std::int32_t index =
                    ((m_plane & 3) * RegionTiles + tileX) * RegionTiles + tileY;
                updateSkyColour(index, nowMsAtStart);
                updateFog(index, nowMsAtStart);
            }
        }
    }

    // The stored scale goes back without reaching the renderer.
    if (rasteriser) rasteriser->restoreZoom(savedZoom);
    // Entities are added anew each frame, even with scene drawing switched off, so they must be
    // cleared here or they would pile up.
    if (m_scene) m_scene->clearEntities();

    drawEntityOverlays(view.viewX, view.viewY, view.viewWidth, view.viewHeight, overlayContext);
    drawTileHintArrow(view.viewX, view.viewY);

    if (const std::shared_ptr<TextureProvider>& textures = Rasteriser3D::getTextureProvider()) {
        textures->animate(m_sceneClock);
        if (textures->hasScrollingTextures()) m_frameChanges.redrawNextCycle(m_cycleCount);
    }

    checkSpecialArea();
    cameraState.x = saved.x;
    cameraState.height = saved.height;
    cameraState.y = saved.y;
    cameraState.pitch = saved.pitch;
    cameraState.yaw = saved.yaw;

    // While urgent requests are pending, the view is covered and every frame is redrawn, so that
    // this test is made again. The first frame without such requests takes the overlay away.
    if (view.loadingOverlay) {
        if (m_dornClient && m_dornClient->hasUrgentPendingRequest()) {
            m_frameChanges.redrawEveryFrame();
            if (m_renderContext)
                m_renderContext->GetPixToolkit().FillRect(view.viewX, view.viewY, view.viewWidth,
                                                          view.viewHeight, BarColour);
            drawMessageBox(LoadingPleaseWaitText, false);
        } else {
            view.loadingOverlay = 0;
        }
    }
    view.sceneTiming.add(static_cast<std::int64_t>(NowNanoseconds() - t0));
}

// The order decides who is shown on a shared tile, since the first actor to claim a tile centre
// keeps it: the local player, the followed player, priority NPCs, the other players, then the
// remaining NPCs.
void Client::addEntitiesToScene() {
    if (m_localPlayerHandle && m_view.localPlayerShown)
        addPlayerToScene(m_localPlayerHandle, false);
    const std::int32_t priority = m_followedPlayerIndex;
    if (priority >= 0 && priority < MaxPlayers && m_players[static_cast<std::size_t>(priority)])
        addPlayerToScene(m_players[static_cast<std::size_t>(priority)], false);
    addNpcsToScene(true);
    addPlayersToScene();
    addNpcsToScene(false);
    updateProjectileList(m_sceneClock);
    updateSpotAnimationList(m_sceneClock);
    // They fly and play with the cycles, and one may wait for its start.
    if (!m_projectiles.empty() || !m_spotAnimations.empty())
        m_frameChanges.redrawNextCycle(m_cycleCount);
}

// Packs the accepted indices at the front in the order given: 5, 0, 9 becomes 5, 9 with a count of
// 2. Index 0 is refused like the ones out of range.
void Client::setActivePlayers(std::span<const std::int32_t> indices) {
    m_localPlayerCount = 0;
    for (const std::int32_t index : indices) {
        if (index <= 0 || index >= MaxPlayers) continue;
        m_localPlayerIndices[static_cast<std::size_t>(m_localPlayerCount++)] = index;
    }
}

// Puts a fresh NPC at the index, replacing one already there, and returns null for an index out of
// range.
std::shared_ptr<Npc> Client::addActiveNpc(std::int32_t index) {
    if (index < 0 || index >= MaxNpcs) return nullptr;
    auto npc = std::make_shared<Npc>(index);
    m_npcs[static_cast<std::size_t>(index)] = npc;
    // The index is listed once even when its NPC is replaced; a second entry would make
    // addNpcsToScene visit the NPC twice in a pass.
    if (std::find(m_npcIndices.begin(), m_npcIndices.end(), index) == m_npcIndices.end())
        m_npcIndices.push_back(index);
    return npc;
}

// Takes ownership; the assignment destroys the scene held before, so pointers into it must no
// longer be used.
void Client::setScene(std::unique_ptr<Scene> scene) {
    m_scene = std::move(scene);
}

// Gives the position relative to the view's corner in window pixels, or in canvas units when there
// is no render context and so no scale.
void Client::canvasToSceneClick(std::int32_t canvasX, std::int32_t canvasY, std::int32_t& x,
                                std::int32_t& y) const {
    const GameViewState& view = m_view;
    if (!m_renderContext) {
        x = canvasX - view.viewX;
        y = canvasY - view.viewY;
        return;
    }
    // As the picking in drawScene measures the pointer.
    const CanvasViewport& viewport = m_renderContext->Viewport();
    std::int32_t windowX = 0;
    std::int32_t windowY = 0;
    viewport.CanvasToWindow(canvasX, canvasY, windowX, windowY);
    x = windowX - RoundWindow(view.viewX, viewport.Scale());
    y = windowY - RoundWindow(view.viewY, viewport.Scale());
}

// Goes the opposite way to canvasToSceneClick. The corner must be rounded here exactly as it is
// there, or positions would shift by a pixel at some scales.
void Client::sceneClickToCanvas(std::int32_t x, std::int32_t y, std::int32_t& canvasX,
                                std::int32_t& canvasY) const {
    const GameViewState& view = m_view;
    if (!m_renderContext) {
        canvasX = x + view.viewX;
        canvasY = y + view.viewY;
        return;
    }
    const CanvasViewport& viewport = m_renderContext->Viewport();
    const std::int32_t windowX = x + RoundWindow(view.viewX, viewport.Scale());
    const std::int32_t windowY = y + RoundWindow(view.viewY, viewport.Scale());
    viewport.WindowToCanvas(windowX + viewport.OriginX(), windowY + viewport.OriginY(), canvasX,
                            canvasY);
}

// Picks a zoom for the height, then keeps the aspect, height * zoom * 512 / (width * 334), within
// its limits. It changes the zoom first, and narrows the view with bars only when the zoom reaches
// its own limit. With drawBars false the same rectangle is stored without painting.
void Client::setGameViewport(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, bool drawBars) {
    GameViewState& view = m_view;
    // Kept at 1 or more because both sizes are divisors below; 64 bits leave room for the products
    // of size, zoom and scale.
    std::int64_t w = std::max(width, 1);
    std::int64_t h = std::max(height, 1);
    // Limits of 0 would divide by zero: they count as 1 where they divide.
    const std::int64_t minAspect = std::max<std::int64_t>(view.minAspect, 1);
    const std::int64_t maxAspect = std::max<std::int64_t>(view.maxAspect, 1);
    const std::int64_t minZoom = std::max<std::int64_t>(view.minZoom, 1);
    const std::int64_t maxZoom = std::max<std::int64_t>(view.maxZoom, 1);
    std::int64_t zoom = 0;
    if (h < ViewReferenceHeight) {
        zoom = view.zoomAt334;
    } else if (h >= ViewUpperHeight) {
        zoom = view.zoomAt434;
    } else {
        // A straight line between the two settings: with 200 at height 334 and 300 at 434, a
        // height of 384 gives 200 + 100 * 50 / 100 = 250.
        zoom = view.zoomAt334 +
               (std::int64_t{view.zoomAt434} - view.zoomAt334) * (h - ViewReferenceHeight) / 100;
    }
    zoom = std::max<std::int64_t>(zoom, 1);
    const std::int64_t aspect = h * zoom * ZoomAspectScale / (w * ViewReferenceHeight);
    PixToolkit* const toolkit =
        drawBars && m_renderContext ? &m_renderContext->GetPixToolkit() : nullptr;
    if (aspect < minAspect) {
        // The zoom at which the aspect equals the lower limit. A view of 1024 by 334 at zoom 512
        // has aspect 256; with a limit of 512 the zoom must become 1024.
        const std::int64_t z = w * minAspect * ViewReferenceHeight / (h * ZoomAspectScale);
        if (z <= maxZoom) {
            zoom = z;
        } else {
            zoom = maxZoom;
            // With the zoom stopped at its maximum, the width must shrink. If the maximum is 512
            // in the example above, 512 columns remain and each side bar takes (1024 - 512) / 2 =
            // 256.
            const std::int64_t bar =
                (w - h * zoom * ZoomAspectScale / (minAspect * ViewReferenceHeight)) / 2;
            if (toolkit) {
                // A clip left from earlier drawing could cut off the bars, which lie outside the
                // fitted view.
                toolkit->ResetClip();
                const auto b = static_cast<std::int32_t>(bar);
                const auto hh = static_cast<std::int32_t>(h);
                toolkit->FillRect(x, y, b, hh, BarColour);
                toolkit->FillRect(x + static_cast<std::int32_t>(w) - b, y, b, hh, BarColour);
            }
            x += static_cast<std::int32_t>(bar);
            // Halving rounds down, so an odd leftover column stays in the view: a surplus of 5
            // gives two bars of 2.
            w -= 2 * bar;
        }
    } else if (aspect > maxAspect) {
        // The same for a view that is too tall: the zoom is lowered to meet the upper limit, but
        // not below its minimum.
        const std::int64_t z = w * maxAspect * ViewReferenceHeight / (h * ZoomAspectScale);
        if (z >= minZoom) {
            zoom = z;
        } else {
            zoom = minZoom;
            // A view of 512 by 668 with an aspect limit of 512 would need zoom 256. If the minimum
            // is 512, a height of 334 remains, with bars of 167 above and below.
            const std::int64_t bar =
                (h - w * maxAspect * ViewReferenceHeight / (zoom * ZoomAspectScale)) / 2;
            if (toolkit) {
                toolkit->ResetClip();
                const auto b = static_cast<std::int32_t>(bar);
                const auto ww = static_cast<std::int32_t>(w);
                toolkit->FillRect(x, y, ww, b, BarColour);
                toolkit->FillRect(x, y + static_cast<std::int32_t>(h) - b, ww, b, BarColour);
            }
            y += static_cast<std::int32_t>(bar);
            h -= 2 * bar;
        }
    }
    // Clamped in 64 bits before narrowing, so that an extreme aspect cannot wrap to a negative
    // zoom.
    view.zoom = static_cast<std::int32_t>(std::clamp<std::int64_t>(zoom, 1, INT32_MAX));
    view.viewX = x;
    view.viewY = y;
    view.viewWidth = static_cast<std::int32_t>(w);
    view.viewHeight = static_cast<std::int32_t>(h);
}

// Gives the scene the camera heights and view size from which it works out what can be seen.
// drawScene calls it when the window size of the view changes; without a scene it does nothing.
void Client::rebuildVisibilityMaps(std::int32_t windowWidth, std::int32_t windowHeight) {
    if (!m_scene) return;
    const std::int32_t height = std::max(windowHeight, 1);
    VisibilityParameters parameters;
    const std::int32_t* const sine = TrigTables::Instance().sine();
    ViewCamera& camera = viewCamera();
    for (std::int32_t i = 0; i < 9; ++i) {
        // Nine pitches from 143 to 399 in steps of 32.
        const std::int32_t pitch = 143 + 32 * i;
        const std::int64_t distance = camera.scaleCameraDistance(3 * pitch + 600, height);
        // The sines are scaled by 65536, hence the shift by 16; the product is made in 64 bits
        // because distance is.
        parameters.baseHeights[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(distance * sine[pitch] >> 16);
    }
    parameters.lowerOffset = 500;
    parameters.upperOffset = 800;
    // The width is brought to a height of 334 in the same proportion: a window of 1336 by 668
    // becomes 668 by 334.
    parameters.viewportWidth =
        static_cast<std::int32_t>(std::int64_t{windowWidth} * ViewReferenceHeight / height);
    parameters.viewportHeight = ViewReferenceHeight;
    m_scene->resetVisibilityMaps(parameters);
}

// A time of 0 means that no size event was recorded, so the view counts as settled.
bool Client::inSizeOrMoveLoop() const {
    return m_view.lastSizeEventMs != 0 && nowMs() - m_view.lastSizeEventMs < SizeOrMoveSettleMs;
}

// Lets one actor per frame stand on a tile centre. The first gets true; a later one gets false,
// with the first actor's kind and index in stacked. The caller must have checked that the tile is
// in the region, since it indexes the tables here.
bool Client::claimTileCentre(const Actor& actor, std::int16_t kind, std::int32_t index,
                             StackedActor& stacked) {
    // A centre is 64 of the 128 units: 3264 = 25 * 128 + 64 is the centre of tile 25. Actors
    // between centres are walking and do not compete.
    if ((actor.m_fineX & 127) != 64 || (actor.m_fineY & 127) != 64) return true;
    const std::size_t tile =
        static_cast<std::size_t>((actor.m_fineX >> 7) * RegionTiles + (actor.m_fineY >> 7));
    // A stamp from an earlier frame counts as free, so the table need not be cleared for each
    // frame.
    if (m_view.actorStamps[tile] == m_view.frameCounter) {
        stacked = m_view.actorRecords[tile];
        return false;
    }
    m_view.actorStamps[tile] = m_view.frameCounter;
    m_view.actorRecords[tile] = StackedActor{kind, index};
    return true;
}

void Client::askActorTimers(const Actor& actor) {
    // Shown between two cycles: drawn again where the span starts and ends.
    const auto span = [this](std::int32_t start, std::int32_t end) {
        // For a span from 100 to 130, cycle 90 asks for a redraw at 100 and cycle 110 for one at
        // 130; from 130 on nothing is asked.
        if (m_cycleCount < start) {
            m_frameChanges.redrawAtCycle(start);
        } else if (m_cycleCount < end) {
            m_frameChanges.redrawAtCycle(end);
        }
    };
    if (actor.m_colourOverrideAmount != 0)
        span(actor.m_colourOverrideStartCycle, actor.m_colourOverrideEndCycle);
    // The cast relies on an actor that is not an NPC being a Player.
    if (!actor.isNpc()) {
        const auto& player = static_cast<const Player&>(actor);
        if (player.m_locModel) span(player.m_locModelStartCycle, player.m_locModelEndCycle);
    }
}

// Adds one player unless it is hidden, outside the region or stacked on a tile already claimed
// this frame. m_sceneCycle is set only when the player gets past these tests, so a stacked one
// keeps its older cycle.
void Client::addPlayerToScene(const std::shared_ptr<Player>& handle, bool hideExcess) {
    Player& player = *handle;
    if (!player.isVisible() || player.m_hidden) return;
    askActorTimers(player);
    player.m_lowDetail = false;
    const std::int32_t many = m_lowMemory ? ManyPlayersLowMemory : ManyPlayers;
    // In a crowd, only players standing still lose detail. The limit is exceeded, not reached:
    // exactly 200 players, or 50 in low memory, keep full detail.
    if (hideExcess && m_localPlayerCount > many && player.m_movementAnim == player.m_standAnim)
        player.m_lowDetail = true;
    const std::int32_t tileX = player.m_fineX >> 7;
    const std::int32_t tileY = player.m_fineY >> 7;
    if (!InRegion(tileX, tileY)) return;
    const std::int32_t plane = m_plane & 3;
    const SceneTagValue tag =
        SceneObjectTag::make(tileX, tileY, plane, SceneObjectTag::Player, false,
                             static_cast<std::uint32_t>(player.m_index));
    const SceneAnchor anchor{tileX, tileY, player.m_size, player.m_size};
    const std::int32_t cycle = m_cycleCount;
    // While its location model is active, the player is added with that model's bounds and full
    // detail, and does not compete for a tile. The end cycle is already outside the span.
    if (player.m_locModel && player.m_locModelStartCycle <= cycle &&
        cycle < player.m_locModelEndCycle) {
        player.m_lowDetail = false;
        player.m_groundHeight = getTileHeightAt(player.m_fineX, player.m_fineY, plane);
        player.m_sceneCycle = cycle;
        player.m_stacked = StackedActor{0, -1};
        if (m_scene)
            m_scene->addEntityWithBounds(plane, player.m_fineX, player.m_fineY,
                                         player.m_groundHeight, handle, player.m_orientation, tag,
                                         player.m_locMinX, player.m_locMinY, player.m_locMaxX,
                                         player.m_locMaxY, player.m_highlight, anchor);
        return;
    }
    // Must come after the region test above, because the claim indexes its tables by tile.
    if (!claimTileCentre(player, 1, player.m_index, player.m_stacked)) return;
    player.m_groundHeight = getTileHeightAt(player.m_fineX, player.m_fineY, plane);
    player.m_sceneCycle = cycle;
    // Index -1 wipes a stacking record from an earlier frame; claimTileCentre leaves the old one
    // in place when it succeeds.
    player.m_stacked = StackedActor{0, -1};
    if (m_scene)
        m_scene->addEntitySized(plane, player.m_fineX, player.m_fineY, player.m_groundHeight,
                                Scene::EntityHalfSize, handle, player.m_orientation, tag,
                                player.m_lean, player.m_highlight, anchor);
}

// Runs twice per frame, and an NPC is taken in the pass that matches its type's priority. That
// lets priority NPCs claim tiles before the ordinary players.
void Client::addNpcsToScene(bool priority) {
    const std::int32_t plane = m_plane & 3;
    for (const std::int32_t index : m_npcIndices) {
        if (index < 0 || index >= MaxNpcs) continue;
        const std::shared_ptr<Npc>& handle = m_npcs[static_cast<std::size_t>(index)];
        if (!handle || !handle->isVisible()) continue;
        Npc& npc = *handle;
        if (npc.m_type->m_renderPriority != priority || !npc.m_type->isTransformVisible()) continue;
        askActorTimers(npc);
        const std::int32_t tileX = npc.m_fineX >> 7;
        const std::int32_t tileY = npc.m_fineY >> 7;
        if (!InRegion(tileX, tileY)) continue;
        // Only NPCs of size 1 compete for a tile centre; larger ones are added even where another
        // actor stands.
        if (npc.m_size == 1 && !claimTileCentre(npc, 0, npc.m_index, npc.m_stacked)) continue;
        npc.m_stacked = StackedActor{0, -1};
        const SceneTagValue tag =
            SceneObjectTag::make(tileX, tileY, plane, SceneObjectTag::Npc,
                                 !npc.m_type->m_interactable, static_cast<std::uint32_t>(index));
        npc.m_sceneCycle = m_cycleCount;
        // The ground height is sampled at this distance from the fine position: size 1 gives 0,
        // size 3 gives 128. The half size is a little under half the NPC's width, 60 and 188 for
        // these sizes.
        const std::int32_t offset = 64 * (npc.m_size - 1);
        if (m_scene)
            m_scene->addEntitySized(
                plane, npc.m_fineX, npc.m_fineY,
                getTileHeightAt(npc.m_fineX + offset, npc.m_fineY + offset, plane),
                64 * npc.m_size - 4, handle, npc.m_orientation, tag, npc.m_lean, npc.m_highlight,
                SceneAnchor{npc.m_pathX[0], npc.m_pathY[0], npc.m_size, npc.m_size});
    }
}

// The top plane for a scripted camera: 3 shows all planes, and the current plane hides what lies
// above it. Only the tile under the camera is tested, not the way to the player.
std::int32_t Client::getTopVisiblePlane() {
    const std::int32_t plane = m_plane & 3;
    if (m_gamePreferences && m_gamePreferences->removeRoof().value()) return plane;
    const CameraState& camera = viewCamera().state();
    // Heights get smaller upwards, so ground at -200 and a camera at -1000 are 800 apart. From
    // there on roofs stay visible, even above a roofed tile, so this must come before the roof
    // test.
    if (getTileHeightAt(camera.x, camera.y, plane) - camera.height >= HighCameraClearance) return 3;
    const std::int32_t tileX = camera.x >> 7;
    const std::int32_t tileY = camera.y >> 7;
    if (InRegion(tileX, tileY) && IsRoofed(plane, tileX, tileY)) return plane;
    return 3;
}

// The top plane for the orbiting camera. It follows the tiles from camera to target and hides the
// upper planes if one of them is roofed; the player's own tile is tested last in either case.
std::int32_t Client::getTopVisiblePlaneScan() {
    const std::int32_t plane = m_plane & 3;
    if (m_gamePreferences && m_gamePreferences->removeRoof().value()) return plane;
    const CameraState& camera = viewCamera().state();
    std::int32_t result = 3;
    // From a pitch of 310 the camera looks down so steeply that the way to the target is not
    // followed.
    if (camera.pitch < RoofScanMaxPitch) {
        std::int32_t targetX = camera.focusX;
        std::int32_t targetY = camera.focusY;
        // In mode 1 the line ends at the camera's focus, in other modes at the local player.
        if (camera.mode != 1) {
            if (!m_localPlayerHandle) return plane;
            targetX = m_localPlayerHandle->m_fineX;
            targetY = m_localPlayerHandle->m_fineY;
        }
        std::int32_t x = camera.x >> 7;
        std::int32_t y = camera.y >> 7;
        const std::int32_t tx = targetX >> 7;
        const std::int32_t ty = targetY >> 7;
        // With both ends in the region the tiles between them are too, so the steps below need no
        // further range test.
        if (!InRegion(x, y) || !InRegion(tx, ty)) return plane;
        if (IsRoofed(plane, x, y)) result = plane;
        const std::int32_t dx = std::abs(tx - x);
        const std::int32_t dy = std::abs(ty - y);
        const std::int32_t stepX = tx > x ? 1 : -1;
        const std::int32_t stepY = ty > y ? 1 : -1;
        // The fraction starts at a half, so the line is rounded to the nearest tile and not cut
        // down. For 4 tiles across and 2 up, the slope is 32768 and the side steps fall on the
        // first and third tiles.
        std::int32_t carry = 0x8000;
        if (dx > dy) {
            // The longer axis moves one tile at a time and the shorter one by this 16-bit
            // fraction. With dy 0 the fraction never overflows, so the side step is not taken.
            const std::int32_t slope = static_cast<std::int32_t>(std::int64_t{dy} * 65536 / dx);
            while (x != tx) {
                x += stepX;
                if (IsRoofed(plane, x, y)) result = plane;
                carry += slope;
                if (carry > 0xFFFF) {
                    carry -= 0x10000;
                    y += stepY;
                    // The tile after the side step is tested as well, so a roof at the corner of a
                    // diagonal move is not missed.
                    if (IsRoofed(plane, x, y)) result = plane;
                }
            }
        } else if (dy > 0) {
            const std::int32_t slope = static_cast<std::int32_t>(std::int64_t{dx} * 65536 / dy);
            while (y != ty) {
                y += stepY;
                if (IsRoofed(plane, x, y)) result = plane;
                carry += slope;
                if (carry > 0xFFFF) {
                    carry -= 0x10000;
                    x += stepX;
                    if (IsRoofed(plane, x, y)) result = plane;
                }
            }
        }
    }
    if (!m_localPlayerHandle) return plane;
    const std::int32_t px = m_localPlayerHandle->m_fineX;
    const std::int32_t py = m_localPlayerHandle->m_fineY;
    // Keeps positions outside the region away from the tile table; such a player hides the upper
    // planes.
    if (px < 0 || py < 0 || px > FineRegionEnd || py > FineRegionEnd) return plane;
    // A roof over the player hides the upper planes, whatever the line from the camera showed.
    if (IsRoofed(plane, px >> 7, py >> 7)) return plane;
    return result;
}

// Turns the tile's three colour bytes into values from 0 to 1, so 255 becomes 1.0. Without
// environment data, or for a tile outside the region or beyond the table's end, it gives opaque
// black.
std::array<float, 4> Client::environmentSkyColour(bool hasEnvironment, std::int32_t tileIndex) {
    const std::vector<TileCornerEntry>& colours = TileCornerTable();
    if (!hasEnvironment || tileIndex < 0 || tileIndex >= RegionPlanes * RegionTiles * RegionTiles ||
        static_cast<std::size_t>(tileIndex) >= colours.size()) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const TileCornerEntry& colour = colours[static_cast<std::size_t>(tileIndex)];
    return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f};
}

float Client::environmentFogStart(bool hasEnvironment, std::int32_t tileIndex) {
    if (!hasEnvironment || tileIndex < 0 || tileIndex >= RegionPlanes * RegionTiles * RegionTiles)
        return FogTransition::InitialStartDistance;
    // Undoes the index packed in drawScene: plane first, then x, then y as the remainder.
    const std::int32_t plane = tileIndex / (RegionTiles * RegionTiles);
    const std::int32_t x = tileIndex / RegionTiles % RegionTiles;
    const std::int32_t y = tileIndex % RegionTiles;
    return static_cast<float>(environmentValues().get(plane, x, y));
}

void Client::updateSkyColour(std::int32_t tileIndex, std::uint64_t nowMs) {
    SkyColourTransition& sky = m_view.sky;
    if (!sky.enabled) return;
    const bool environment = !m_region.noEnvironmentData;
    const std::array<float, 4> target = environmentSkyColour(environment, tileIndex);
    // A locked colour gets no new target, but the transition under way is still applied below.
    // With environment data, a new target is set only when it differs, so that a running
    // transition is not started again each frame.
    if (!m_view.skyColourLocked && (!environment || sky.differsFromCurrent(nowMs, target)))
        sky.setTarget(nowMs, target);
    sky.apply(nowMs);
}

// Start distance and intensity can be locked separately. Switching fog off clears its intensity,
// and the transition is still applied so that the change takes effect.
void Client::updateFog(std::int32_t tileIndex, std::uint64_t nowMs) {
    FogTransition& fog = m_view.fog;
    if (m_view.fogEnabled) {
        if (!m_view.fogStartLocked)
            fog.setStartDistance(nowMs,
                                 environmentFogStart(!m_region.noEnvironmentData, tileIndex));
        if (!m_view.fogIntensityLocked)
            fog.setIntensityForDrawDistance(nowMs, Scene::drawDistance());
    } else {
        fog.clearIntensity(nowMs);
    }
    fog.apply(nowMs);
}

// Takes tiles within the region; drawScene passes 0, 0 to clear the destination. An unchanged
// destination returns early, so the trigger script does not run again each frame.
void Client::setDestination(std::int32_t tileX, std::int32_t tileY) {
    if (tileX == m_serverView.destinationX && tileY == m_serverView.destinationY) return;
    m_serverView.destinationX = tileX;
    m_serverView.destinationY = tileY;
    // The script finds its player and coordinate in this shared state, so both are set before it
    // runs. The coordinate is a world tile; a cleared destination gives the region's base tile.
    m_entityServices->setScriptActivePlayer(m_localPlayerIndex);
    m_entityServices->setScriptActiveCoord(
        Coord(m_plane, tileX + m_regionBaseX, tileY + m_regionBaseY));
    m_entityServices->runTriggerScript(DestinationTrigger, -1, -1);
}

// Evaluated again each frame from the player's world tile; without a player the flag is 0.
void Client::checkSpecialArea() {
    if (!m_localPlayerHandle) {
        m_view.specialArea = 0;
        return;
    }
    const std::int32_t x = (m_localPlayerHandle->m_fineX >> 7) + m_regionBaseX;
    const std::int32_t y = (m_localPlayerHandle->m_fineY >> 7) + m_regionBaseY;
    m_view.specialArea = isSpecialAreaTile(x, y) ? 1 : 0;
}

// The bounds are world tiles and inclusive. Tile 3145, 3060 lies in Main but also in Excluded, so
// it does not count; 3080, 9500 lies in Below and does.
bool Client::isSpecialAreaTile(std::int32_t worldX, std::int32_t worldY) {
    struct Area {
        std::int32_t minX, maxX, minY, maxY;
        bool contains(std::int32_t x, std::int32_t y) const {
            return x >= minX && x <= maxX && y >= minY && y <= maxY;
        }
    };
    static constexpr Area Main{3053, 3156, 3056, 3136};
    static constexpr Area Excluded{3139, 3199, 3008, 3062};
    static constexpr Area Below{3072, 3118, 9492, 9535};
    return (Main.contains(worldX, worldY) && !Excluded.contains(worldX, worldY)) ||
           Below.contains(worldX, worldY);
}

void Client::applyDrawDistance() {
    // The scene clamps it and passes it on to the rasteriser it drew with.
    if (!m_scene || !m_clientPreferences) return;
    // The distance belongs to the Scene class, not to one scene; updateFog reads it back from
    // there to set the fog's intensity.
    Scene::setDrawDistance(m_clientPreferences->drawDistance().value());
}

}  // namespace mrth::tarnwick
