// The game client: construction, destruction, the process-wide values and
// the number reader of the parameters.
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"
#include "tarnwick/morvith3/login/WorldSelectScreen.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientCameraWorld.h"
#include "tarnwick/morvith3/world/ClientServices.h"

#include <algorithm>
#include <limits>

#include "core/ThreadRecord.h"
#include "platform/AppContext.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/login/SignInServices.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptOps5100.h"
#include "tarnwick/morvith3/script/ScriptOps7200.h"
#include "tarnwick/morvith3/world/GridAttachedInterfaces.h"
#include "tarnwick/morvith3/script/ScriptOps6300.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"
#include "tarnwick/morvith3/world/ClientScriptHost.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/SceneLocationPlacement.h"
#include "tarnwick/morvith3/world/ScriptedInterfaceUpdates.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/ClientHighlightHost.h"
#include "tarnwick/morvith3/world/ClientSocialListHost.h"
#include "tarnwick/morvith3/world/ClientSocialServices.h"
#include "tarnwick/morvith3/world/ClientWorldChanges.h"
#include "tarnwick/morvith3/world/SocialServices.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "web/ErrorReporter.h"
#include "web/GamePreferences.h"
#include "web/PersistentClientVars.h"
#include "web/TotpTrustStore.h"
#include "web/WebConfigLoader.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {
namespace {

// Builds and tears down the client object and holds the process-wide values that code without a
// client pointer reads: the current instance, the low-memory flag and the logic thread's id. They
// are atomics stored with release and loaded with acquire, so a reader that sees a new value also
// sees what was written before it. The constructor wires up the services and publishes the client
// as its last step; the destructor withdraws it before releasing what it owns. The number reader
// uses none of this state.
std::atomic<Client*> s_client{nullptr};
std::atomic<bool> s_lowMemory{false};
std::atomic<std::uint64_t> s_logicThreadId{0};

}  // namespace

Client::Client() : Client(ErrorReporter::Instance()) {}

// Members are built in the order the header declares them, not in the order of this list. The
// script loader, host and VM must stay declared in that order, because the VM is given the other
// two. Services that take *this here receive a client whose later members do not exist yet.
Client::Client(ErrorReporter& reporter)
    : m_reporter(reporter),
      m_placementHandOver(std::make_unique<WindowPlacementHandOver>()),
      m_console(std::make_unique<ConsoleServices>()),
      m_stateServices(std::make_unique<GameStateServices>()),
      m_language(&languageRecord(0)),
      m_loadingSubsystems(std::make_unique<LoadingSubsystems>()),
      m_interfaceUpdates(std::make_unique<ScriptedInterfaceUpdates>(*this)),
      m_designedAppearance(std::make_unique<PlayerAppearance>()),
      m_scriptLoader(std::make_unique<ScriptLoader>()),
      m_scriptHost(std::make_unique<ClientScriptHost>(*this, reporter)),
      m_scriptVM(std::make_unique<ScriptVM>(*m_scriptLoader, *m_scriptHost)),
      m_entityServices(std::make_unique<ClientEntityTriggers>(*this)),
      m_clientServices(std::make_unique<ClientServices>()) {
    ScriptOps6300::install(*m_scriptVM);
    installMathsTextChatAndDatabaseOps(*m_scriptVM);
    installClientAndGameStateOps(*m_scriptVM);
    ScriptOps7200::install(*m_scriptVM);
    ScriptOps5100::installWindowAndViewGroups(*m_scriptVM);
    ScriptWorldOps::install(*m_scriptVM);
    m_attachedInterfaces = std::make_unique<GridAttachedInterfaces>(*this);
    m_playerMoveSpeeds.fill(1);
    m_playerTargetIndices.fill(-1);
    // The lambda looks up m_entityServices on each call, so a replacement set through
    // setEntityServices is followed.
    m_chatHistory.setChannelRankSource(
        [this](const PlayerName& name) { return m_entityServices->friendChannelRank(name); });
    // The scene is still null here and may be replaced later, so the placement gets a way to ask
    // for it rather than a pointer.
    m_locationPlacement =
        std::make_unique<SceneLocationPlacement>([this] { return m_scene.get(); });
    m_worldChangeServices = std::make_unique<ClientWorldChanges>(*this);
    // One list per tile of the four planes: 4 x 104 x 104 = 43,264, empty at first.
    m_groundItems.resize(static_cast<std::size_t>(PlaneCount) * 104 * 104);
    m_inventories = std::make_unique<ClientInventory>();
    m_serverValueState = std::make_unique<ServerValueState>();
    m_socialServices = std::make_unique<ClientSocialServices>(m_hiscoreLookup, m_socialModels);
    // Must come before makeFriendSystem, which dereferences this host.
    m_socialListHost = std::make_unique<ClientSocialListHost>(*this, reporter);
    makeFriendSystem();
    createLoginScreen();
    createMinimap();
    makeWorldMap();
    createHighlightStore();
    installWorldMapServices();
    installPcmPlayerFactory();
    // Last, so that instance() cannot return a half-built client, and a step that throws leaves
    // nothing published.
    publishInstance(this);
}

// What shutdown left goes in the reverse order of construction; the cache
// client shuts itself down as it goes, after the archive adapter.
Client::~Client() {
    // Waiting on a future without a task is undefined, hence the valid() test. The wait blocks
    // until the report task has ended, while the members are still alive.
    if (m_crashReportTask.valid()) m_crashReportTask.wait();
    m_mouseListener.detach();
    m_keyboardListener.detach();
    withdrawInstance(this);
    // The preload sources read through the adapter.
    for (auto& source : m_preloadSources) source.reset();
    if (m_archiveAdapter) m_archiveAdapter->stopStore();
    m_archiveAdapter.reset();
}

// Takes the other-game flag as it stands at the call, so a later change of the flag needs a new
// friend system. The new one replaces the old, and references from friendSystem() taken earlier
// become invalid.
void Client::makeFriendSystem() {
    m_socialModels.friendSystem =
        std::make_unique<FriendSystem>(*m_socialListHost, m_packetSender, m_otherGameFlag);
}

void Client::publishInstance(Client* client) {
    s_client.store(client, std::memory_order_release);
}

// Clears the pointer only while it still names this client. If A was published and then B,
// withdrawing A finds B and leaves it in place.
void Client::withdrawInstance(Client* client) {
    // A later client may have taken over already.
    (void)s_client.compare_exchange_strong(client, nullptr, std::memory_order_acq_rel);
}

void Client::recordLogicThread() {
    s_logicThreadId.store(CurrentThreadId(), std::memory_order_release);
}

Client* Client::instance() {
    return s_client.load(std::memory_order_acquire);
}

bool Client::lowMemoryMode() {
    return s_lowMemory.load(std::memory_order_acquire);
}

std::uint64_t Client::logicThreadId() {
    return s_logicThreadId.load(std::memory_order_acquire);
}

// The member, the process-wide copy and the scene's own flag must change together, here and in
// setHighMemory. Without a scene subsystem only the first two are set, and this call does not
// reach one made later.
void Client::setLowMemory() {
    m_lowMemory = true;
    s_lowMemory.store(true, std::memory_order_release);
    if (m_loadingSubsystems && m_loadingSubsystems->scene)
        m_loadingSubsystems->scene->setLowMemory(true);
}

void Client::setHighMemory() {
    m_lowMemory = false;
    s_lowMemory.store(false, std::memory_order_release);
    if (m_loadingSubsystems && m_loadingSubsystems->scene)
        m_loadingSubsystems->scene->setLowMemory(false);
}

// Never reports an error: " -12abc" gives -12, while "", "abc" and "- 5" give 0, since reading
// stops at the first character that does not fit.
std::int32_t Client::readDecimal(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    // 2,147,483,648, one more than the largest 32-bit value: the magnitude of the smallest
    // negative one, so both signs can share the loop.
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        // Clamping at each digit keeps the product far inside 64 bits however long the text is.
        value = std::min<std::int64_t>(value * 10 + (text[position] - '0'), Limit);
        ++position;
    }
    // At the limit this gives exactly -2,147,483,648; a positive "2147483648" is lowered to
    // 2,147,483,647 below.
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, Limit - 1));
}

}  // namespace mrth::tarnwick
