// The game client's drawing: one frame of the current game state, the boxed
// messages, the build information, and the empty frames while the window
// cannot show any.
#include <algorithm>

#include "core/SleepPumpingMessages.h"
#include "platform/AppContext.h"
#include "platform/BuildInfoOverlay.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"

namespace mrth::tarnwick {
namespace {

// Percent of one loading phase, 0..50: the maximum is raised first when
// more remain than it says.
std::int32_t PhasePercent(std::int32_t remaining, std::int32_t& maximum) {
    if (remaining > maximum) maximum = remaining;
    if (maximum <= 0) return 50;
    return static_cast<std::int32_t>((std::int64_t{maximum} - remaining) * 50 / maximum);
}

}  // namespace

void Client::draw(bool fullRedraw, float fraction) {
    if (!m_renderContext) return;
    if (m_renderSuspended) {
        drawSuspended();
        return;
    }
    if (fullRedraw) setFullRedraw(false);
    m_tickFraction = fraction;
    setLastPassMs(nowMs());
    m_lastFrameMs = static_cast<std::int64_t>(nowMs());

    const bool muted = m_appContext && m_appContext->isAudioMuted();
    if (m_pcmPlayer) m_pcmPlayer->SetPaused(muted);
    // A jingle plays through the mute.
    if (m_midiSynth) m_midiSynth->SetPaused(muted && !m_jinglePlaying);
    (void)m_musicPlayer.Update();

    const bool resizeFollows = m_gameState <= GameStateTitleScreen ||
                               m_gameState == GameStateLoggingIn || m_gameState == GameStateInGame;
    if (resizeFollows && m_resizeDeadlineMs != 0 && nowMs() >= m_resizeDeadlineMs)
        updateWindowMode();
    if (fullRedraw) {
        m_redrawRegions.fill(true);
        markFrameChanged();
    }
    if (!frameDue()) {
        keepFrame();
        m_drawCount.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    m_frameChanges.beginDrawnFrame();
    m_worldMapDrawn = false;
    const std::uint64_t pending = Archive::PendingAnswers();

    drawState();
    if (m_clientPreferences && m_clientPreferences->displayBuildInfo().value()) drawBuildInfo();
    if (m_console->isOpen()) m_console->draw();
    // Squares age by the frames drawn: the map kept on the screen keeps them.
    m_worldMap->ageCache();
    noteDrawnFrame(pending);
    m_renderContext->Rebind(0, 0);
    m_drawCount.fetch_add(1, std::memory_order_acq_rel);
}

void Client::clearFrame() {
    PixToolkit& toolkit = m_renderContext->GetPixToolkit();
    toolkit.BeginFrame();
    toolkit.Clear();
}

void Client::drawSuspended() {
    // The frame after the window shows again is drawn.
    markFrameChanged();
    SleepPumpingMessages(static_cast<std::uint32_t>(SuspendedSleepMs));
    // An empty frame keeps the main thread's frame loop going.
    const std::int32_t pacing = m_framePacing;
    m_framePacing = 0;
    clearFrame();
    m_renderContext->Rebind(0, 0);
    m_framePacing = pacing;
    m_drawCount.fetch_add(1, std::memory_order_acq_rel);
}

void Client::drawState() {
    switch (m_gameState) {
        case GameStateLoadingRegion:
            // The box shows over the last drawn scene.
            (void)m_renderContext->AcquireRenderTarget();
            clearFrame();
            drawLoadingRegion();
            return;
        case GameStateInGame:
            updateWorldEntities();
            drawInterfaceFrame();
            return;
        case GameStateReconnecting:
            (void)m_renderContext->AcquireRenderTarget();
            clearFrame();
            drawMessageBox(std::string(ConnectionLostText) + "<br>" + ReestablishingText, false);
            return;
        case GameStateWorldHop:
            clearFrame();
            drawMessageBox(PleaseWaitText, false);
            return;
        case GameStateWorldTransfer:
            (void)m_renderContext->AcquireRenderTarget();
            clearFrame();
            drawMessageBox(WorldTransferText, false);
            return;
        default:
            if (m_gameState <= GameStateLoggingIn || m_gameState == GameStateError) {
                // The title screen draws the whole frame; until it exists
                // the frame stays black.
                clearFrame();
                m_loadingSubsystems->titleScreen->draw();
            }
            return;
    }
}

void Client::drawLoadingRegion() {
    std::string text = LoadingPleaseWaitText;
    if (m_loadingPhase == 1 || m_loadingPhase == 2) {
        const std::int32_t percent = m_loadingPhase == 1
                                         ? PhasePercent(m_phase1Remaining, m_phase1Maximum)
                                         : PhasePercent(m_phase2Remaining, m_phase2Maximum) + 50;
        text += "<br> (" + std::to_string(percent) + "%)";
    }
    drawMessageBox(text, false);
}

void Client::drawMessageBox(const std::string& text, bool presentNow) {
    if (!m_messageBoxShown) return;
    m_messageBoxText = text;
    // The box is measured and drawn with the title screen's second font,
    // which comes with the fonts; until then only the text is kept.
    if (presentNow && m_renderContext) {
        clearFrame();
        m_renderContext->Rebind(0, 0);
    }
}

ClientBuildInfo Client::buildInfo() const {
    ClientBuildInfo info;
    info.contentMode = m_contentMode;
    info.engineMode = m_engineMode;
    info.members = m_members;
    info.serverVersion = m_clientVersionText;
    info.contentFolder = m_contentFolder;
    info.branch = m_buildBranch;
    info.commitHash = m_buildCommit;
    info.node = m_worldId;
    info.frameWidth = m_frameWidth;
    info.frameHeight = m_frameHeight;
    return info;
}

void Client::drawBuildInfo() {
    // Nothing is drawn until the fonts give the overlay one.
    DrawBuildInfo(buildInfo(), m_windowWidth, m_windowHeight, m_textFont);
}

}  // namespace mrth::tarnwick
