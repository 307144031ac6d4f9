// The application object: construction, Init, Shutdown and destruction.
#include "vethraclient/VethraClient.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <thread>
#include <utility>

#include "console/client/VethraClientConsole.h"
#include "core/CrashListener.h"
#include "core/LcgRandom.h"
#include "core/LogManager.h"
#include "core/TPSingleton.h"
#include "core/ThreadEntryHook.h"
#include "hal/render/RenderTargetPool.h"
#include "platform/AppContext.h"
#include "platform/ToastManager.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/os/OsGamepads.h"
#include "platform/os/OsLocalTime.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/gpu/RendererStartupTables.h"
#include "tarnwick/morvith3/gpu/TileSurfaceShape.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "vethraclient/StartParameters.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace mrth {

VethraClient::VethraClient()
    : VethraClient(std::make_unique<RenderDeviceAdapter>(), std::make_unique<tarnwick::Client>()) {}

VethraClient::VethraClient(std::unique_ptr<GraphicsDevice> device,
                           std::unique_ptr<tarnwick::Client> client)
    : GraphicsApp(std::move(device)), m_gpuRenderer(*this), m_client(std::move(client)) {
    m_client->setHost(this);
    m_client->setSteamBridgeSlot(&m_steamBridge);
    tarnwick::DornNetSettings network;
    network.clientRevision = tarnwick::GetGameServiceSettings().clientRevision;
    m_client->setCacheNetworkFactory(tarnwick::DornNetClient::factory(network));
    auto console = std::make_unique<VethraClientConsole>(*m_client);
    console->SetFrameFigures(m_frameFigures);
    m_client->setConsole(std::move(console));
    SetCrashListener(&m_crashListener);
    // The renderer's start-up tables, and a set of tile shapes on every
    // thread from here on (the main thread's now).
    static_cast<void>(tarnwick::RendererStartupTables::Instance());
    SetThreadEntryHook(&tarnwick::TileSurfaceShape::MakeThreadHandlers);
    tarnwick::TileSurfaceShape::MakeThreadHandlers();
    ToastManager::Instance().SetApplicationIdentity(ApplicationName, ApplicationId);
}

VethraClient::~VethraClient() {
    m_renderTargetPool.reset();
    m_overlayHandler = nullptr;
    stopSteam(m_steamBridge);
    // A crash after this point has no application left to report it.
    if (CurrentCrashListener() == &m_crashListener) SetCrashListener(nullptr);
}

bool VethraClient::Init(const AppParams& params) {
    stopSteam(m_steamBridge);
    m_steamBridge = SteamBridge::CreateForHost();
    if (!m_steamBridge->startSteam()) {
        // Before the window: the one place a user sees it.
        std::fputs(
            "vethraclient: the platform layer (Steam) did not start; the client cannot "
            "run without it\n",
            stderr);
        SetExitCode(PlatformStartFailedExitCode);
        return false;
    }

    // The game states and loading stages show in the log.
    LogManager::Instance().SetEnabled(true);
    // Before the start parameters, which may ask for low memory again.
    m_client->attach();
    // The client may refuse what the command line asked; the defaults get
    // one more try.
    m_startParameters = BuildStartParameters(params.arguments);
    if (!m_client->parseStartupArguments(std::vector<std::string>(m_startParameters))) {
        m_startParameters = DefaultStartParameters();
        if (!m_client->parseStartupArguments(std::vector<std::string>(m_startParameters))) {
            m_startParameters.clear();
            return false;
        }
    }

    // Touches come with the host's event queue, which is running by now;
    // gamepads need the controller subsystem.
    std::string gamepadError;
    m_inputRouter.SetGamepadBackend(nullptr);
    m_gamepads = os::OsGamepads::Start(gamepadError);
    m_inputRouter.SetGamepadBackend(m_gamepads.get());
    m_inputRouter.Link(m_windowInput);

    m_renderTargetPool.reset();
    m_renderTargetPool =
        std::make_unique<render::RenderTargetPool>(std::string(), RenderTargetPoolCapacity);
    installOverlayHandler(m_steamBridge, m_overlayHandler, MakeOverlayHandler(*this));

    const auto seed = static_cast<std::int32_t>(os::WallClockSeconds());
    std::srand(static_cast<unsigned>(seed));
    SetLcgSeed(seed);

    if (TPSingleton::Current() == nullptr) {
        TPSingleton::Create(TPSingleton::WorkerCountFor(std::thread::hardware_concurrency(),
                                                        TPSingleton::ApplicationWorkerLimit));
    }
    // The host services are made here, before the logic thread can ask.
    (void)m_client->getAppContext();
    return GraphicsApp::Init(params);
}

void VethraClient::Shutdown() {
    // Release the barrier first: a logic thread waiting there must get out
    // to see the stop time.
    if (m_renderStarted) tarnwick::FramePresenter::getInstance().shutdown();
    m_client->requestStop();
    if (m_logicStarted.load(std::memory_order_acquire)) {
        (void)JoinThread(m_logicThread);
        m_logicStarted.store(false, std::memory_order_release);
    }
    if (m_renderStarted) m_gpuRenderer.DestroyResources();
    m_client->shutdown();
    GraphicsApp::Shutdown();
}

}  // namespace mrth
