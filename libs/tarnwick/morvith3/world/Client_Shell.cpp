// The game client under the shell's loop: attach, init, stop and shutdown,
// and the hand-overs to and from the application.
#include <utility>

#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/login/SignInServices.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/ErrorReporter.h"
#include "web/GamePreferences.h"
#include "web/PersistentClientVars.h"
#include "web/TotpTrustStore.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {
std::shared_ptr<AppContext> Client::getAppContext() {
    if (!m_appContext)
        m_appContext = std::make_shared<AppContext>(m_steamSlot ? *m_steamSlot : m_noSteam);
    return m_appContext;
}

const PlayerName& Client::getLocalPlayerName() const {
    static const PlayerName empty;
    return m_localPlayerHandle ? m_localPlayerHandle->m_name : empty;
}

void Client::setConsole(std::unique_ptr<ConsoleServices> console) {
    // The queue must not keep the listener of the console that goes.
    m_inputQueue.RemoveListener(ConsoleListenerPriority);
    m_console = console ? std::move(console) : std::make_unique<ConsoleServices>();
    if (m_inputAttached) attachConsoleListener();
}

void Client::attachConsoleListener() {
    if (input::InputListener* listener = m_console->inputListener())
        m_inputQueue.AddListener(listener, ConsoleListenerPriority);
}

void Client::runConsoleCommand(const std::string& line) {
    m_console->queueLine(line);
}

void Client::setStateServices(std::unique_ptr<GameStateServices> services) {
    m_stateServices = services ? std::move(services) : std::make_unique<GameStateServices>();
}

void Client::init(WindowInput& input) {
    // The file locations and the restricted preferences were set up with
    // the start parameters; the full set replaces them now.
    m_clientPreferences =
        std::make_unique<ClientPreferences>(ClientPreferences::Access::Full, m_preferenceOptions);
    m_totpTrustStore = std::make_unique<TotpTrustStore>(GameVariantWord);

    // A second init attaches again rather than twice.
    m_mouseListener.detach();
    m_keyboardListener.detach();
    m_keyboardListener.attach(input);
    m_keyboardListener.setTarget(m_inputQueue);
    m_mouseListener.attach(input, m_keyboardListener);
    m_mouseListener.setTarget(m_inputQueue);
    m_inputAttached = true;
    m_signInInstall.reset();
    if (!m_signInSteps) m_signInSteps = std::make_unique<SignInServices>();
    m_signInInstall = std::make_unique<ScopedSignInSteps>(*m_signInSteps);
    m_gestureHandler.init();
    // The title screen registers itself at 2.
    attachConsoleListener();
    m_inputQueue.AddListener(&m_textInputFocus, TextFocusPriority);
    m_inputQueue.AddListener(&m_gestureHandler, InputListenerPriority);

    m_displayedWidth = m_clientPreferences->windowWidth().value();
    m_displayedHeight = m_clientPreferences->windowHeight().value();
    // The saved interface scaling applies from the first frame.
    renderContext().SetUiScaling(m_clientPreferences->uiQuality().value());
    (void)setViewportInsets(0, 0, 0, 0);
    updateWindowMode();
    setGameState(GameStateFetchConfig);
    recordLogicThread();

    m_clientPreferences->bindCallbacks(*this);
    m_gamePreferences = std::make_unique<GamePreferences>(m_preferenceOptions.mobileMode);
    m_gamePreferences->bindCallbacks(*this);
    m_console->loadHistory(GetProductDataFolder(), ConsoleHistoryFileName);
}

void Client::attach() {
    // Before the start parameters, which may ask for low memory again.
    setHighMemory();
    publishInstance(this);
    m_reporter.SetClientType(ErrorReportClientType);
    createLogFolder();
}

void Client::stop() {
    // Nothing more goes to the server or waits on it.
    if (m_connection) m_connection->close();
    if (m_persistentClientVars && m_persistentClientVars->needsSave()) {
        (void)m_persistentClientVars->save();
    }
    m_musicPlayer.Stop();
    stopPcmPlayer();
    m_dbTableIndexCache.reset();
    // The archive adapter's store reads through the cache client: it stops
    // first.
    if (m_archiveAdapter) m_archiveAdapter->stopStore();
    if (m_dornClient) m_dornClient->shutdown();
    m_console->stop();
    m_view.npcHeadIcons.clear();
    if (m_titleAssetsLoaded) {
        m_loadingSubsystems->titleScreen->unloadAssets();
        m_titleAssetsLoaded = false;
    }
}

void Client::shutdown() {
    // The report of an earlier crash may still be going out with the
    // reporter's state.
    if (m_crashReportTask.valid()) m_crashReportTask.wait();
    // Values made from here on would point at no codec; nothing reads
    // value types after this.
    m_loadingSubsystems->definitions->destroyVarTypeCodecs();
    m_loadingSubsystems->definitions->destroyVarTypeDefaults();
    m_persistentClientVars.reset();
    m_totpTrustStore.reset();
    m_signInInstall.reset();
    m_inputQueue.RemoveListener(ConsoleListenerPriority);
    m_console = std::make_unique<ConsoleServices>();
    // The login will not read the machine's texts again; the numbers stay.
    m_machineInfo.clearTexts();
    m_clientPreferences.reset();
    m_gamePreferences.reset();
    // The cache stops here, the archive adapter before the cache client it
    // reads, while the worker pool still runs.
    for (auto& source : m_preloadSources) source.reset();
    if (m_archiveAdapter) m_archiveAdapter->stopStore();
    m_archiveAdapter.reset();
    m_dornClient.reset();
    m_connection.reset();
    PriceDatabase::shutdown(m_priceDatabase);
    PlayerAppearance::clearModelCache();
    withdrawInstance(this);
    m_mouseListener.detach();
    m_keyboardListener.detach();
    m_inputAttached = false;
}

void Client::storeWindowPlacement(std::vector<std::uint8_t> record) {
    m_placementHandOver->post(std::move(record));
}

}  // namespace mrth::tarnwick
