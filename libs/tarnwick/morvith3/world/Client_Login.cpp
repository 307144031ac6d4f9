// The login state machine of game states 20, 40 and 50: requests built
// while the connection is idle, the provider token awaited, the login block
// built once the handshake is done, and the outcomes acted on.
#include <cstdio>

#include "core/LogManager.h"
#include "core/SystemRandom.h"
#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "platform/PlatformServices.h"
#include "platform/SystemInfo.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/SignInResult.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/DesignedAppearance.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/ItemPreviewQueue.h"
#include "tarnwick/morvith3/world/LoginBlock.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"
#include "web/PersistentClientVars.h"
#include "web/TotpTrustStore.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t ProviderSignedOut = 1401;
constexpr std::int32_t ProviderRefused = 1404;
constexpr std::int32_t ProviderPendingTransactions = 1407;
constexpr std::int32_t FailedToLoginCode = 65;
constexpr std::int32_t SignedOutCode = 63;
constexpr std::int32_t ErrorConnectingCode = -2;
constexpr std::int32_t WaitTicksPerSecond = 60;
constexpr int LoginErrorLevel = 3;

}  // namespace

void Client::setLoginCredentials(std::unique_ptr<LoginCredentials> credentials) {
    m_loginCredentials = std::move(credentials);
}

void Client::setLoginMessage(std::string line1, std::string line2, std::string line3) {
    m_loginScreen->messageLines = {std::move(line1), std::move(line2), std::move(line3)};
}

void Client::updateLogin() {
    ServerConnection& connection = serverConnection();
    const int state = connection.getState();
    if (state == ServerConnection::LoggingIn) {
        std::unique_ptr<LoginRequest> request = connection.takeLoginResult();
        if (!request) {
            if (giveUpLateLogin(connection)) return;
            const auto now = static_cast<std::int64_t>(nowMs());
            if (now - m_stateTimerMs > LoginStateTimerRefreshMs) m_stateTimerMs = now;
            return;
        }
        m_loginTiming.stampReceive();
        handleLoginOutcome(std::move(request));
        return;
    }
    // Waiting with nothing handed over happens only when a login ended on
    // this side (a refused block): it starts again like idle, else the
    // next attempt would never begin.
    if (state != ServerConnection::Idle && state != ServerConnection::Waiting) return;

    if (m_retryCountdown > 0) {
        --m_retryCountdown;
        return;
    }
    if (!m_pendingRequest) {
        // A session starts with nothing of the last world's still pending.
        if (hasPendingEntries()) flushItemPreviews();
        m_pendingRequest = std::make_unique<LoginRequest>();
        m_pendingRequest->serverAddress =
            m_gameServerAddress + ":" + std::to_string(m_gamePorts[0]);
        m_pendingRequest->reconnecting = m_gameState == GameStateReconnecting;
        m_pendingRequest->sessionStringsWanted =
            m_loginCredentials && m_loginCredentials->isSessionKind();
    }
    if (m_loginCredentials && m_loginCredentials->usesProviderToken()) {
        PlatformServices* const provider = m_loginCredentials->provider();
        if (m_pendingRequest->step == LoginStep::Connect) {
            if (provider == nullptr) {
                onLoginFailed(FailedToLoginCode);
                return;
            }
            (void)provider->requestSignInToken(m_loginCredentials->providerValue());
            m_pendingRequest->step = LoginStep::AwaitingToken;
            return;
        }
        if (m_pendingRequest->step == LoginStep::AwaitingToken) {
            const std::int32_t status = SignInResult(provider).code();
            if (status == SignInCodeWaiting) return;
            if (status == ProviderSignedOut || status == ProviderRefused) {
                onLoginFailed(SignedOutCode);
                return;
            }
            if (status == ProviderPendingTransactions) {
                m_pendingRequest.reset();
                setGameState(GameStateTitleScreen);
                m_loginScreen->showPendingTransactions();
                return;
            }
            if (status != SignInCodeReady) {
                onLoginFailed(FailedToLoginCode);
                return;
            }
            m_pendingRequest->step = LoginStep::Connect;
        }
    }
    const bool firstStep = m_pendingRequest->step == LoginStep::Connect;
    if (!connection.beginLogin(m_pendingRequest) || !firstStep) return;
    // Each socket operation has its own bound, but a server that keeps
    // sending a little never lets one run out: the attempt has one of its
    // own. A reply 21 wait ends the attempt; the next has a new deadline.
    const std::uint32_t limitMs = connection.settings().loginTimeoutMilliseconds;
    m_loginDeadlineMs = limitMs != 0 ? nowMs() + limitMs : 0;
}

bool Client::giveUpLateLogin(ServerConnection& connection) {
    if (m_loginDeadlineMs == 0 || nowMs() < m_loginDeadlineMs) return false;
    m_loginDeadlineMs = 0;
    LogManager::Instance().Log(0, LoginErrorLevel, __FILE__, __LINE__,
                               "Login given up: the game server at %s:%lld did not complete it "
                               "within %u ms",
                               m_gameServerAddress.c_str(), static_cast<long long>(m_gamePorts[0]),
                               connection.settings().loginTimeoutMilliseconds);
    // Wakes the writer wherever it waits; the request it hands back is dropped.
    connection.close();
    onLoginFailed(LoginTimedOutCode);
    return true;
}

void Client::handleLoginOutcome(std::unique_ptr<LoginRequest> request) {
    switch (request->step) {
        case LoginOutcome::HandshakeDone:
            if (!beginLoginBlock(*request)) {
                serverConnection().close();
                onLoginFailed(ErrorConnectingCode);
                return;
            }
            request->step = LoginStep::SendBlock;
            (void)serverConnection().beginLogin(request);
            return;
        case LoginOutcome::SessionData:
            m_sessionText = request->sessionText;
            m_reporter.SetUserText(m_sessionText);
            m_account.userId = request->userId;
            // The strings are there only when the request asked for them.
            if (PlatformServices* const provider =
                    m_loginCredentials ? m_loginCredentials->provider() : nullptr) {
                provider->receiveSessionStrings(request->sessionStrings, request->userId);
            }
            (void)serverConnection().beginLogin(request);
            return;
        case LoginOutcome::Wait: {
            m_retryCountdown = request->wait;
            m_stateTimerMs = static_cast<std::int64_t>(nowMs());
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%d", request->wait / WaitTicksPerSecond);
            setLoginMessage(
                "You have only just left another world.",
                "Your profile will be transferred in:", std::string(seconds) + " seconds.");
            return;
        }
        case LoginOutcome::Refused:
            m_loginScreen->messageLines = request->messageLines;
            setGameState(GameStateTitleScreen);
            checkProviderAfterRefusal();
            return;
        case LoginOutcome::LoggedIn:
            completeLogin(*request);
            return;
        case LoginOutcome::Reconnected:
            m_loginTiming.endPhase();
            onReconnected();
            initPlayerInfo(request->firstPacket.body());
            return;
        case LoginOutcome::Failed:
            if (request->replyCode == 61)
                m_loginInput.dateOfBirthRequested = request->dateOfBirthRequested;
            onLoginFailed(request->replyCode);
            return;
        case LoginOutcome::Reply66:
            setGameState(GameStateTitleScreen);
            m_loginScreen->showPendingTransactions();
            return;
        default:
            return;
    }
}

bool Client::beginLoginBlock(LoginRequest& request) {
    const GameServiceSettings services = GetGameServiceSettings();
    LoginBlockFields fields;
    fields.reconnect = m_gameState == GameStateReconnecting;
    fields.revision = services.clientRevision;
    fields.buildConstant = static_cast<std::int32_t>(services.clientBuild);
    fields.clientKind = getClientKindCode();
    PlatformServices* const provider =
        m_loginCredentials ? m_loginCredentials->provider() : nullptr;
    fields.platformByte = provider != nullptr && provider->isPlatformSignIn() ? 1 : 0;
    for (std::uint32_t& seed : request.seeds) seed = SystemRandom::NextInt();
    fields.seeds = request.seeds;
    fields.serverKey = request.serverKey;
    fields.previousSeeds = m_savedSeeds;
    fields.dateOfBirthEntered = m_loginInput.dateOfBirthEntered;
    fields.dateOfBirth = m_loginInput.dateOfBirth;
    m_loginInput.dateOfBirthEntered = false;
    fields.authenticatorKind = m_authenticatorKind;
    if (m_authenticatorKind == 0) {
        const std::int32_t hash = m_loginCredentials ? m_loginCredentials->getLoginNameHash() : 0;
        fields.authenticatorValue = m_totpTrustStore && hash != 0 ? m_totpTrustStore->get(hash) : 0;
    } else {
        fields.authenticatorValue = m_loginInput.authenticatorCode;
    }
    fields.credentials = m_loginCredentials.get();
    fields.loginName = m_loginInput.loginName;
    fields.flags = (m_lowMemory ? 1 : 0) | (m_resizable ? 2 : 0);
    fields.canvasWidth = shellCanvasWidth();
    fields.canvasHeight = shellCanvasHeight();
    Buffer machineId(MachineIdBytes);
    writeMachineIdentifier(machineId);
    std::copy_n(machineId.data(), MachineIdBytes, fields.machineId.begin());
    fields.sessionParameter = getWebParam("9");
    fields.aParameter = readDecimal(getWebParam("14"));
    fields.machineInfo = &m_machineInfo;
    for (std::size_t id = 0; id < fields.archiveCrcs.size(); ++id) {
        const Archive* const opened = archive(static_cast<std::int32_t>(id));
        fields.archiveCrcs[id] = opened != nullptr ? opened->indexCrc() : 0;
    }
    m_savedSeeds = request.seeds;

    std::string error = "no login key is set";
    const std::shared_ptr<const RsaPublicKey> key = GetLoginRsaKey();
    if (!key || !LoginBlock::build(fields, *key, request.loginBlock, error)) {
        LogManager::Instance().Log(0, LoginErrorLevel, __FILE__, __LINE__, "%s: %s", RsaRefusedText,
                                   error.c_str());
        return false;
    }
    return true;
}

void Client::completeLogin(LoginRequest& request) {
    const std::int32_t hash = m_loginCredentials ? m_loginCredentials->getLoginNameHash() : 0;
    if (request.trustTokenFlag && hash != 0 && m_totpTrustStore) {
        m_totpTrustStore->set(hash, request.trustToken);
    }
    if (m_clientPreferences) {
        m_clientPreferences->setRememberedName(m_loginInput.rememberName ? m_loginInput.loginName
                                                                         : std::string());
    }
    if (m_loginInput.loginName != m_previousLoginName || m_sessionText != m_previousSessionText) {
        clearChatHistory();
        m_previousLoginName = m_loginInput.loginName;
        m_previousSessionText = m_sessionText;
    }
    // In game no platform text input stays open.
    getAppContext()->pendingTextInput().cancel();
    m_account.rightsLevel = request.rightsLevel;
    // The gesture handler copies the chat on Ctrl+C from rights 2 on.
    m_gestureFields.accountLevel = request.rightsLevel;
    m_account.accountFlag = request.accountFlag;
    m_account.localPlayerIndex = request.localPlayerIndex;
    setLocalPlayerIndex(request.localPlayerIndex);
    m_account.accountType = request.accountType;
    m_account.userId = request.userId;
    m_account.accountId = request.accountId;
    m_loginTiming.endPhase();
    onLoginCompleted();

    Buffer& first = request.firstPacket.body();
    initPlayerInfo(first);
    m_regionMarker = -1;
    // The packet after the player information names the first region,
    // always built.
    m_region.centreZoneX = -1;
    if (!rebuildRegion(false, first)) {
        LogManager::Instance().Log(0, LoginErrorLevel, __FILE__, __LINE__,
                                   "The first region of the session was refused");
        disconnect();
    } else if (m_gameState != GameStateLoadingRegion) {
        // The server closed before the load could start: left in this
        // state the login would only begin again.
        abandonRegionLoad("the connection to the game server was lost");
    }
}

void Client::onLoginCompleted() {
    setLoginMessage("Success!", "Login completed", "but logindone isn't implemented yet");
    // The session's markers: the message box shows, trigger 48 runs again
    // for the first tile the local player stands on.
    m_messageBoxShown = true;
    m_localTilePlane = -1;
    m_localTileX = -1;
    m_localTileY = -1;

    SetUserAccountId(m_account.accountId);
    FileError folderError;
    const FilePath userFolder = GetUserDataFolder();
    if (!userFolder.Exists() && !userFolder.CreateDirectories(folderError)) {
        LogManager::Instance().Log(0, LoginErrorLevel, __FILE__, __LINE__,
                                   "Cannot make the user folder %s", userFolder.CStr());
    }
    // The client variables of the new user, with this session's cleared.
    if (m_persistentClientVars) m_persistentClientVars->loginCompleted();
    if (!m_lootTracker.open(FilePath::Combine(userFolder, LootTrackerDb::FileName).CStr())) {
        LogManager::Instance().Log(0, LoginErrorLevel, __FILE__, __LINE__,
                                   "Cannot open the loot tracker in %s", userFolder.CStr());
    }
    PlatformServices* const provider =
        m_loginCredentials ? m_loginCredentials->provider() : nullptr;
    if (m_loginCredentials) m_loginCredentials->reset();

    m_idleLogoutCountdown = 0;
    m_sessionCounters[0] = 0;
    m_sessionCounters[1] = 0;
    if (MiniMenu* const menu = miniMenu()) menu->reset();
    resetActivityTime();
    m_gestureHandler.reset();
    setChatTimestampMode(0);
    if (m_stateTimerMs - m_lastDisconnectMs > ChatKeptMs || m_clearChatFlag) {
        clearChatHistory();
    }
    resetPreviousSession();
    m_redrawRegions.fill(true);
    sendWindowStatus();
    // The server sends this session's lists, channels and offers anew.
    m_socialModels.resetForLogin();
    if (provider != nullptr) {
        const std::array<std::uint8_t, 2> answers = provider->reserved29();
        Buffer packet(answers.size());
        packet.appendBytes(answers.data(), answers.size());
        sendClientBody(ProviderAnswerPacket, packet);
    }
    loadUserHighlights();
}

void Client::onReconnected() {
    m_sessionCounters[2] = 0;
    if (MiniMenu* const menu = miniMenu()) menu->reset();
    // The walk's flag: the server knows nothing of it any more.
    m_serverView.destinationX = 0;
    m_serverView.destinationY = 0;
    // The reconnect's first stream places the local player anew; the others
    // come back with the next player updates. The characters stay, facing
    // nobody.
    releasePlayers();
    for (const std::shared_ptr<Npc>& npc : m_npcs) {
        if (!npc) continue;
        npc->m_interactingIndex = -1;
        npc->m_faceOnce = false;
    }
    m_inventories->deleteAllInventories();
    setGameState(GameStateInGame);
    m_redrawRegions.fill(true);
    sendWindowStatus();
}

void Client::collectMachineInfo(std::string glRenderer, std::string glVersion) {
    if (const SystemInfo* description = SystemInfo::Current()) {
        m_machineInfo.collect(*description, std::move(glRenderer), std::move(glVersion));
    }
}

bool Client::receiveServerPacket(InboundPacket& packet) {
    return m_connection != nullptr && m_connection->receive(packet);
}

}  // namespace mrth::tarnwick
