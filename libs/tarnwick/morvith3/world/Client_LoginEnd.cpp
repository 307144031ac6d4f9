// The ends of a login and of a session: the refusal texts, the
// authenticator choice, disconnecting, logging out and a lost connection;
// and the machine identifier the login block carries.
#include <algorithm>

#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "web/TotpTrustStore.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t NoScreenState = -1;
constexpr std::int32_t NoticePageState = 14;
constexpr std::int32_t LoggedOutState = 24;
constexpr std::int32_t SignInAgainState = 9;
constexpr std::int32_t VoteCode = 38;
constexpr std::uint64_t DrainSliceNanoseconds = 10'000'000;

enum class RefusalFollowUp {
    Nothing,
    Check,
    Notice0,
    Notice1,
    Notice2,
    // Trouble hint 1, and the platform forgets its stored sign-in item.
    InvalidCredentials,
    TroubleHint2,
    ClearProvider
};

struct RefusalRow {
    std::int32_t code;
    bool hasLines;
    const char* lines[3];
    std::int32_t screenState;
    RefusalFollowUp after;
    bool check;
};

// Codes the server or the connection gives, with what the login screen shows.
constexpr RefusalRow RefusalRows[] = {
    {-3,
     true,
     {"Connection timed out.", "Please try using a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {-2,
     true,
     {"", "Error connecting to server.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {-1,
     true,
     {"No response from server.", "Please try using a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {3, false, {"", "", ""}, 3, RefusalFollowUp::InvalidCredentials, false},
    {4, false, {"", "", ""}, NoScreenState, RefusalFollowUp::Notice0, false},
    {5,
     true,
     {"Either your account is still logged in, or the last",
      "world you were using has become unavailable.", "Please try again later."},
     NoScreenState,
     RefusalFollowUp::TroubleHint2,
     true},
    {6,
     true,
     {"Vethra Valdrenn has been updated!", "Please restart the app.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {68,
     true,
     {"Vethra Valdrenn has been updated!", "Please restart the app.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {7,
     true,
     {"This world is full.", "Please use a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {8,
     true,
     {"Unable to connect.", "Login server offline.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {9,
     true,
     {"Login limit exceeded.", "Too many connections from your address.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {10,
     true,
     {"Unable to connect.", "Bad session id.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {11,
     true,
     {"We suspect someone knows your password.", "Press 'change your password' on front page.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {12,
     true,
     {"You need a members account to login to this world.",
      "Please subscribe, or use a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {13,
     true,
     {"Could not complete login.", "Please try using a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {14,
     true,
     {"The server is being updated.", "Please wait 1 minute and try again.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {16,
     true,
     {"Too many login attempts.", "Please wait a few minutes before trying again.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {17,
     true,
     {"To access this free world, log into a", "members world and move your character",
      "to a non-members area."},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {18, false, {"", "", ""}, NoScreenState, RefusalFollowUp::Notice1, false},
    {19,
     true,
     {"This world is running a closed Beta.", "Sorry invited players only.",
      "Please use a different world."},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {20,
     true,
     {"Invalid loginserver requested.", "Please try using a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {22,
     true,
     {"You were disconnected from the server.", "Please try again.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {23,
     true,
     {"No reply from loginserver.", "Please wait 1 minute and try again.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {24,
     true,
     {"Error loading your profile.", "Please contact customer support.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {25,
     true,
     {"Unexpected loginserver response.", "Please try using a different world.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {26,
     true,
     {"This device's address has been blocked", "as it was used to break our rules.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {27, true, {"", "Service unavailable.", ""}, NoScreenState, RefusalFollowUp::Nothing, true},
    {31,
     true,
     {"Your account must have a displayname set", "in order to play the game.  Please set it",
      "via the website, or the main game."},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {32, false, {"", "", ""}, NoScreenState, RefusalFollowUp::Notice2, false},
    {37,
     true,
     {"Your account is currently inaccessible.", "Please try again in a few minutes.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {VoteCode,
     true,
     {"You need to vote to play!", "", "and then come back here!"},
     NoScreenState,
     RefusalFollowUp::Nothing,
     true},
    {55,
     true,
     {"Sorry, but your account is not eligible to play.",
      "For more information, please take a look at", "our terms and conditions."},
     8,
     RefusalFollowUp::Nothing,
     false},
    {56,
     true,
     {"Enter the 6-digit code generated by your", "authenticator app.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     false},
    {57,
     true,
     {"The code you entered was incorrect.", "Please try again.", ""},
     NoScreenState,
     RefusalFollowUp::Nothing,
     false},
    {61,
     true,
     {"", "Please enter your date of birth (DD/MM/YYYY)", ""},
     7,
     RefusalFollowUp::Nothing,
     false},
    {62,
     true,
     {"Login attempt timed out.", "Please try again.", ""},
     SignInAgainState,
     RefusalFollowUp::Nothing,
     false},
    {63,
     true,
     {"You were signed out.", "Please sign in again.", ""},
     SignInAgainState,
     RefusalFollowUp::ClearProvider,
     false},
    {65,
     true,
     {"Failed to login.", "Please try again.", ""},
     SignInAgainState,
     RefusalFollowUp::Nothing,
     false},
    {67,
     true,
     {"Failed to login.", "Please try again.", ""},
     SignInAgainState,
     RefusalFollowUp::Nothing,
     false},
    {71,
     true,
     {"There was a problem updating your DOB.", "Please try again later. If the problem ",
      "persists, please contact Morvith Support."},
     7,
     RefusalFollowUp::Nothing,
     true},
    {72, false, {"", "", ""}, 33, RefusalFollowUp::Nothing, true},
    {73,
     true,
     {"Your date of birth information is waiting", "to be reviewed by our staff.",
      "It will be processed shortly."},
     6,
     RefusalFollowUp::Nothing,
     true},
};

constexpr RefusalRow UnexpectedRow = {
    0,
    true,
    {"Unexpected server response", "Please try using a different world.", ""},
    NoScreenState,
    RefusalFollowUp::Nothing,
    true};

const RefusalRow& RefusalRowFor(std::int32_t code) {
    const auto found = std::find_if(std::begin(RefusalRows), std::end(RefusalRows),
                                    [code](const RefusalRow& row) { return row.code == code; });
    return found != std::end(RefusalRows) ? *found : UnexpectedRow;
}

}  // namespace

void Client::onLoginFailed(std::int32_t code) {
    m_pendingRequest.reset();
    if (code == 56 || code == 57) {
        (void)chooseAuthenticatorKind(true);
        setGameState(GameStateAuthenticator);
    } else {
        setGameState(GameStateTitleScreen);
    }
    const RefusalRow& row = RefusalRowFor(code);
    if (row.hasLines) {
        std::string second = row.lines[1];
        if (code == VoteCode) second = "Vote at " + GetGameServiceSettings().voteAddress;
        setLoginMessage(row.lines[0], std::move(second), row.lines[2]);
    }
    if (row.screenState != NoScreenState) m_loginScreen->state = row.screenState;
    switch (row.after) {
        case RefusalFollowUp::Notice0:
        case RefusalFollowUp::Notice1:
        case RefusalFollowUp::Notice2:
            m_loginScreen->state = NoticePageState;
            m_loadingSubsystems->titleScreen->showNoticePage(
                static_cast<std::int32_t>(row.after) -
                static_cast<std::int32_t>(RefusalFollowUp::Notice0));
            break;
        case RefusalFollowUp::InvalidCredentials:
            m_loginScreen->troubleLinkMode = 1;
            forgetStoredSignIn();
            break;
        case RefusalFollowUp::TroubleHint2:
            m_loginScreen->troubleLinkMode = 2;
            break;
        case RefusalFollowUp::ClearProvider:
            if (m_loginCredentials) m_loginCredentials->clearProvider();
            break;
        default:
            break;
    }
    if (row.check) checkProviderAfterRefusal();
}

void Client::forgetStoredSignIn() {
    const std::shared_ptr<AppContext> context = getAppContext();
    if (context->hasStoredItem(CredentialStorageKey)) context->forgetStoredItem(CredentialStorageKey);
}

void Client::checkProviderAfterRefusal() {
    if (!m_loginCredentials || !m_loginCredentials->hasProviderToken()) return;
    const bool anyLine = std::any_of(m_loginScreen->messageLines.begin(), m_loginScreen->messageLines.end(),
                                     [](const std::string& line) { return !line.empty(); });
    if (anyLine) {
        m_loginScreen->state = SignInAgainState;
        return;
    }
    m_loginCredentials->reset();
    m_loginCredentials->clearProvider();
    m_loadingSubsystems->titleScreen->resetToLogin(true, true);
}

std::int32_t Client::chooseAuthenticatorKind(bool codeEntered) {
    if (codeEntered) {
        m_authenticatorKind = m_loginInput.trustDevice ? 1 : 3;
    } else {
        const std::int32_t hash = m_loginCredentials ? m_loginCredentials->getLoginNameHash() : 0;
        m_authenticatorKind =
            hash != 0 && m_totpTrustStore && m_totpTrustStore->get(hash) != 0 ? 0 : 2;
    }
    return m_authenticatorKind;
}

void Client::disconnect() {
    m_lastDisconnectMs = static_cast<std::int64_t>(nowMs());
    m_pendingRequest.reset();
    m_hiscoreLookup.connectionLost();
    if (m_connection) {
        m_connection->close();
        // The reader ends once the socket is shut down; its end returns the
        // connection to idle as the queue is drained.
        while (m_connection->getState() == ServerConnection::Connected) {
            (void)m_connection->waitIncoming(DrainSliceNanoseconds);
            InboundPacket packet;
            while (m_connection->receive(packet)) packet.freeBody();
        }
    }
    m_highlightStore->save();
    m_lootTracker.close();
    ClearUserAccountId();
    // The title holds nothing of the world that was: its scene, its
    // entities, the menu's and minimap's session values, its objects, the
    // player variables and the social lists (a login empties them again).
    if (m_scene) m_scene->clear();
    resetSessionMenuAndMinimap();
    releasePlayers();
    releaseNpcs();
    releaseWorldObjects();
    resetPlayerVariables();
    m_socialModels.resetForLogin();
    clearAreaSounds();
    m_musicPlayer.FadeOut();
    m_currentSongId = -1;
    m_jinglePlaying = false;
    m_inventories->deleteAllInventories();
    for (CollisionMap& map : m_collisionMaps) map.reset();
    m_tileSlotGrid.clearAll();
    m_regionMarker = -1;
    // The next session's zone timers count from its own first tick.
    m_serverView.serverTicks = 0;
    flushItemPreviews();
    // The interfaces are gone: no field keeps the keys, no hook of theirs runs.
    m_textInputFocus.clearFocus();
    m_componentEventQueue.clear();
    m_timerEventQueue.clear();
    m_releaseEventQueue.clear();
    m_pointerRecords.clear();
    m_interfaceDrag = {};
    m_pendingDragEntry.reset();
    m_interfaceInput.hoveredComponent.reset();
    m_interfaceInput.tooltipComponent.reset();
    // A later session builds bodies from the definitions it loads then.
    PlayerAppearance::clearModelCache();
    setGameState(GameStateTitleScreen);
}

void Client::onLogout(std::int32_t kind) {
    disconnect();
    if (kind == 1) {
        m_loginScreen->state = LoggedOutState;
        setLoginMessage("", "You were disconnected from the server.", "");
    } else if (kind == 2) {
        m_loginScreen->state = LoggedOutState;
        setLoginMessage("The game servers are currently being updated.",
                        "Please wait a few minutes and try again.", "");
    }
}

void Client::onConnectionLost() {
    // Also on the reconnect path, which does not disconnect.
    m_serverView.serverTicks = 0;
    // A reconnected session gets no reply to a request of the old one.
    m_hiscoreLookup.connectionLost();
    const auto now = static_cast<std::int64_t>(nowMs());
    if (m_idleLogoutCountdown <= 0 && now - m_lastFrameMs <= ReconnectFrameWindowMs) {
        m_loginTiming.endReconnectWait();
        setGameState(GameStateReconnecting);
        return;
    }
    disconnect();
}

void Client::writeMachineIdentifier(Buffer& out) {
    if (m_hasMachineId) {
        out.appendBytes(m_machineId.data(), m_machineId.size());
        return;
    }
    std::array<std::uint8_t, MachineIdBytes> bytes{};
    const std::shared_ptr<File> file = GetMachineIdFile();
    if (file && file->Seek(0) && file->Read(bytes.data(), bytes.size()) > 0 &&
        std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; })) {
        out.appendBytes(bytes.data(), bytes.size());
        return;
    }
    bytes.fill(0xFF);
    out.appendBytes(bytes.data(), bytes.size());
}

bool Client::storeMachineIdentifier(const Buffer& packet, std::uint64_t offset) {
    if (offset > packet.readableEnd() || packet.readableEnd() - offset < MachineIdBytes)
        return false;
    std::copy_n(packet.data() + offset, MachineIdBytes, m_machineId.begin());
    m_hasMachineId = true;
    if (const std::shared_ptr<File> file = GetMachineIdFile(); file && file->Seek(0)) {
        (void)file->Write(m_machineId.data(), m_machineId.size());
    }
    return true;
}

}  // namespace mrth::tarnwick
