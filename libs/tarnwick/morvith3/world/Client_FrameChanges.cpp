// Whether a frame is drawn: the marks set where what a frame shows is
// changed, the counters of the objects that change it, and what the last
// drawn frame asked for; a frame that nothing changed is handed over as it
// was, and the window keeps the picture it shows.
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"

namespace mrth::tarnwick {
namespace {

// The camera as a frame is placed from it: the pitch floor counts in the
// 1/256 steps the view uses, and a shake channel that is off does not
// move it however its phase runs on.
CameraState DrawnCamera(const CameraState& camera) {
    CameraState drawn = camera;
    drawn.pitchFloor = camera.pitchFloor / 256;
    for (CameraShakeChannel& shake : drawn.shakes) {
        if (shake.enabled == 0) shake = CameraShakeChannel{};
    }
    return drawn;
}

}  // namespace

bool Client::framesMayBeKept() const {
    // The console animates while it is open. The loading states' frames
    // follow the loading, the others' are short-lived boxes over the last
    // scene: all drawn.
    if (m_console->isOpen()) return false;
    return m_gameState == GameStateInGame || m_gameState == GameStateTitleScreen ||
           m_gameState == GameStateAuthenticator || m_gameState == GameStateLoggingIn;
}

bool Client::frameDue() {
    FrameChanges& changes = m_frameChanges;
    if (framePresenter().takeWholeFrameRequest()) changes.markChanged();
    FollowedChanges& seen = m_followedChanges;
    if (m_scriptVM) changes.follow(seen.scriptRuns, m_scriptVM->runsStarted());
    changes.follow(seen.redrawMarks, m_interfaceFrame.slots.marks());
    if (m_renderContext) changes.follow(seen.viewport, m_renderContext->Viewport().Changes());
    changes.follow(seen.timerRuns, m_timers.Runs());
    if (m_scene.get() != seen.sceneObject) {
        seen.sceneObject = m_scene.get();
        changes.markChanged();
    }
    if (m_scene) changes.follow(seen.scene, m_scene->changes());
    if (const MiniMenu* const menu = miniMenu()) {
        changes.follow(seen.menu, menu->changes());
        // The scene's draw picks the menu's entries at the pointer; a
        // gesture waiting for them waits for a drawn frame.
        if (menu->scenePending() || menu->scenePressRequested()) changes.markChanged();
    }
    // A click or a walk waits for the scene's draw to resolve its tile.
    if (hasPendingWalk() || Scene::isClickRequested()) changes.markChanged();
    if (m_worldMapDrawn && !(m_worldMap->drawnState() == m_drawnWorldMap)) changes.markChanged();
    if (m_viewCamera &&
        (!m_drawnCameraKnown || !(DrawnCamera(m_viewCamera->state()) == m_drawnCamera))) {
        changes.markChanged();
    }
    return !framesMayBeKept() || changes.frameDue(m_cycleCount);
}

void Client::keepFrame() {
    m_frameChanges.keptFrame();
    updateFrameAreaSounds();
    m_renderContext->KeepFrame();
}

void Client::noteWorldMapDrawn() {
    m_worldMapDrawn = true;
    m_drawnWorldMap = m_worldMap->drawnState();
    // It flashes a step each drawn frame, loads, and zooms and scrolls by
    // the time.
    if (!m_worldMap->settled()) m_frameChanges.redrawEveryFrame();
    m_frameChanges.redrawAtCycle(m_worldMap->nextRefreshCycle());
}

void Client::noteDrawnFrame(std::uint64_t pendingBefore) {
    FrameChanges& changes = m_frameChanges;
    // Something the frame needed was not here yet: it asks again next frame.
    if (Archive::PendingAnswers() != pendingBefore) changes.redrawEveryFrame();
    if (m_viewCamera) {
        const CameraState& camera = m_viewCamera->state();
        m_drawnCamera = DrawnCamera(camera);
        m_drawnCameraKnown = true;
        // A turning camera is drawn at the tick's fraction: every frame.
        if (camera.pitchDelta != 0 || camera.yawDelta != 0) changes.redrawEveryFrame();
    }
    if (m_console->isOpen()) changes.redrawEveryFrame();
    // An open menu follows the pointer over its rows.
    if (const MiniMenu* const menu = miniMenu(); menu != nullptr && menu->isOpen())
        changes.redrawEveryFrame();
}

}  // namespace mrth::tarnwick
