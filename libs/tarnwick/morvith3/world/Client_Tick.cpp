// The game client's game states: their entry actions and the tick, in its
// fixed order, with the input replay.
#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "platform/MainSurfaceState.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/GamePreferences.h"
#include "web/TotpTrustStore.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {
namespace {

// The title screen's asset modes.
constexpr std::int32_t FullAssetsMode = 0;
constexpr std::int32_t AuthenticatorAssetsMode = 4;

}  // namespace

std::uint64_t Client::nowMs() const {
    return GetMonotonicTimeMs();
}

void Client::logState(std::int32_t state) const {
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, "Game state %d", state);
}

// Entering the state already held does nothing, so its timers are not restarted. Otherwise the new
// state is stored first, then its timers are started, its title assets chosen, and last the
// console is told.
void Client::setGameState(std::int32_t state) {
    if (state == m_gameState) return;
    // Kept because a login picks its title assets by the state it came from.
    const std::int32_t previous = m_gameState;
    m_gameState = state;
    markFrameChanged();
    logState(state);

    if (state == GameStateLoggingIn || state == GameStateReconnecting) {
        m_stateTimerMs = static_cast<std::int64_t>(nowMs());
        m_loginTiming.beginPhase(state);
    }
    if (state == GameStateReconnecting) (void)chooseAuthenticatorKind(false);
    if (state == GameStateLoadingRegion) {
        setRegionLoadingProgress(0, 0, 1, 0, 1);
        // The deadline runs from entry into the state, not from the first progress made.
        m_regionLoadDeadlineMs = nowMs() + RegionLoadDeadlineMs;
    }

    TitleScreenServices& title = *m_loadingSubsystems->titleScreen;
    // A case that returns skips the console notice at the end, which only concerns the in-game and
    // title screen states; those two leave by break.
    switch (state) {
        case GameStateFetchConfig:
        case GameStateOpenArchives:
        case GameStateTitleLoaded:
        case GameStateTitleScreen:
        case GameStateError:
            title.loadAssets(true, FullAssetsMode);
            m_titleAssetsLoaded = true;
            break;
        case GameStateAuthenticator:
            title.loadAssets(false, AuthenticatorAssetsMode);
            m_titleAssetsLoaded = true;
            return;
        case GameStateLoggingIn:
            // A login that follows the authenticator keeps the authenticator's assets; from
            // elsewhere it uses the full set.
            title.loadAssets(false, previous == GameStateAuthenticator ? AuthenticatorAssetsMode
                                                                       : FullAssetsMode);
            m_titleAssetsLoaded = true;
            return;
        case GameStateWorldHop:
            m_stateTimerMs = static_cast<std::int64_t>(nowMs());
            m_loginTiming.beginPhase(state);
            title.resetForWorldHop();
            m_titleAssetsLoaded = true;
            return;
        // Neither loads nor unloads: the title assets stay as the previous state left them.
        case GameStateWorldTransfer:
            break;
        // Region loading, in game and reconnecting end up here, so the title assets are released
        // for them.
        default:
            title.unloadAssets();
            m_titleAssetsLoaded = false;
            break;
    }
    if (state == GameStateInGame || state == GameStateTitleScreen) m_console->notifyState(state);
}

void Client::setRegionLoadingProgress(std::int32_t phase, std::int32_t remaining1,
                                      std::int32_t maximum1, std::int32_t remaining2,
                                      std::int32_t maximum2) {
    m_loadingPhase = phase;
    m_phase1Remaining = remaining1;
    m_phase1Maximum = maximum1;
    m_phase2Remaining = remaining2;
    m_phase2Maximum = maximum2;
}

// Drops the recorded stamps and the ticks left in this pass, so that a pause or a long loading
// step is not made up for by a burst of ticks.
void Client::cancelCatchUpTicks() {
    clearStamps();
    setTicksThisPass(0);
}

// Runs one step in a fixed order: suspension, input reset and window placement, then timers,
// archives, music, input and preferences, then tickState, and last the work of the state now
// current. Because the final switch reads m_gameState afresh, a state entered during tickState
// gets its cycle in the same tick.
void Client::tick() {
    m_tickCount.fetch_add(1, std::memory_order_acq_rel);
    ++m_cycleCount;

    // Without a window no frame can be shown.
    const bool wasSuspended = m_renderSuspended;
    m_renderSuspended = m_surfaceState == nullptr || m_surfaceState->IsSuspended();
    // True only on the tick that resumes, when the time spent suspended is dropped and a fresh
    // frame is asked for.
    if (wasSuspended && !m_renderSuspended) {
        cancelCatchUpTicks();
        markFrameChanged();
    }
    // The exchange reads and clears the flag in one atomic step, so a request made on another
    // thread meanwhile is kept for the next tick.
    if (m_inputResetRequested.exchange(false, std::memory_order_acq_rel)) m_gestureHandler.reset();
    if (m_clientPreferences)
        m_placementHandOver->deliver(m_clientPreferences->windowSavedPosition());

    // While the configuration is being fetched, none of the services in this block run.
    if (m_gameState != GameStateFetchConfig) {
        m_timers.RunDue();
        if (m_gameState != GameStateError) {
            if (ArchiveProvider* provider = loadingProvider()) provider->update();
        }
        if (!m_renderSuspended) {
            m_musicPlayer.UpdateFade();
            if (m_gameState == GameStateLoadingRegion || m_gameState == GameStateInGame ||
                m_gameState == GameStateReconnecting) {
                m_console->tick();
            } else {
                dispatchInput();
                // Only the logged-in cycle reports the pointer's trail and
                // click: the title screen's would reach the server with the
                // first cycle in game.
                m_gestureHandler.clearTrail();
                // Tested again, so a suspension that sets in while input is dispatched also skips
                // the console.
                if (!m_renderSuspended) m_console->tick();
            }
        }
        if (m_clientPreferences) m_clientPreferences->update();
        if (m_gamePreferences) m_gamePreferences->update();
        if (m_totpTrustStore) m_totpTrustStore->tick();
    }

    if (!m_renderSuspended) tickState();
    // The game cycle and the reconnecting login go on while rendering is suspended; the world
    // hop's title screen does not.
    switch (m_gameState) {
        case GameStateInGame:
            runGameCycle();
            break;
        case GameStateReconnecting:
            updateLogin();
            break;
        case GameStateWorldHop:
            if (!m_renderSuspended) m_loadingSubsystems->titleScreen->update();
            break;
        default:
            break;
    }
}

// Does the work of the states before the game. The caller skips it while rendering is suspended,
// so loading and login wait in those states until a window is back.
void Client::tickState() {
    TitleScreenServices& title = *m_loadingSubsystems->titleScreen;
    switch (m_gameState) {
        case GameStateFetchConfig:
            tickWebConfig();
            return;
        case GameStateOpenArchives:
            tickLoading();
            // Called after the loading step, so the time that step took is dropped as well.
            cancelCatchUpTicks();
            return;
        case GameStateTitleLoaded:
            title.update();
            tickLoading();
            cancelCatchUpTicks();
            return;
        case GameStateTitleScreen:
        case GameStateAuthenticator:
            title.update();
            resetCameraLookTarget();
            return;
        case GameStateLoggingIn:
        case GameStateWorldTransfer:
            title.update();
            updateLogin();
            return;
        case GameStateLoadingRegion:
            updateRegionLoading();
            return;
        // In game, reconnecting and world hop are served by the second switch in tick.
        default:
            return;
    }
}

void Client::tickLoading() {
    const std::int32_t stage = m_loadingStage;
    updateLoading();
    if (m_loadingStage != stage) {
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, "Loading stage %d: %s (%d%%)",
                                   m_loadingStage, m_loadingText.c_str(), m_loadingPercent);
    }
}

// Clears the per-tick wheel and counter values, delivers the queued input and then takes over the
// pointer position. With no input attached the wheel stays at 0.
void Client::dispatchInput() {
    m_wheelSteps = 0;
    m_inputCounters[0] = 0;
    m_inputCounters[1] = 0;
    if (m_inputAttached) m_wheelSteps = m_mouseListener.takeWheelSteps();
    m_gestureHandler.beginTick();
    // Only input that was really dispatched counts as activity; a tick with an empty queue leaves
    // the activity time alone.
    if (m_inputQueue.dispatchPending()) {
        resetActivityTime();
        markFrameChanged();
    }
    // The pointer the scene's picking, the menu's hover row and the scripts
    // read: where the mouse (or the first touch) now is, in canvas pixels.
    const std::int32_t pointerX = m_gestureHandler.currentX(0);
    const std::int32_t pointerY = m_gestureHandler.currentY(0);
    // Compared before setPointer runs, while the members still hold the earlier position.
    if (pointerX != m_mouseX || pointerY != m_mouseY) markFrameChanged();
    setPointer(pointerX, pointerY);
}

void Client::resetActivityTime() {
    m_lastActivityMs = static_cast<std::int64_t>(nowMs());
}

}  // namespace mrth::tarnwick
