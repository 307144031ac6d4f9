#pragma once
// The game-client object: the part that reads the start parameters, fetches
// the web configuration in game state 0, starts the cache and fits the
// canvas into the window. The game shell drives it on the logic thread; the
// rest of the game client grows around these fields. Logic thread only,
// except parseStartupArguments (the main thread, before the logic thread
// starts).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/SteamBridge.h"
#include "platform/WindowParams.h"
#include "tarnwick/clientlib/gameshell/GameShell.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "tarnwick/morvith3/cache/GameProfile.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/world/CanvasLayout.h"
#include "tarnwick/morvith3/world/ClientLanguage.h"

namespace mrth {
class AppContext;
class ErrorReporter;
}

namespace mrth::tarnwick {

class Archive;
class ArchiveProvider;
class GroupPreloadSource;
class ClientPreferences;
class DornArchiveAdapter;
class DornClient;
class GamePreferences;
class PersistentClientVars;
struct LoadingSubsystems;
class TotpTrustStore;
class WebConfigLoader;
class WindowPlacementHandOver;

class Client : public GameShell {
public:
    // Game states this part moves between.
    static constexpr std::int32_t GameStateFetchConfig = 0;
    static constexpr std::int32_t GameStateOpenArchives = 2;
    static constexpr std::int32_t GameStateError = 1000;

    // Configuration states of one loader.
    static constexpr std::int32_t ConfigNotStarted = 0;
    static constexpr std::int32_t ConfigLoading = 1;
    static constexpr std::int32_t ConfigDone = 2;
    static constexpr std::int32_t ConfigFailed = 3;

    static constexpr std::size_t StartParameterCount = 7;
    static constexpr std::int32_t DefaultFrameWidth = 765;
    static constexpr std::int32_t DefaultFrameHeight = 503;
    static constexpr std::int32_t InitialClientWidth = 1089;
    static constexpr std::int32_t InitialClientHeight = 671;
    static constexpr const char* DefaultGameServerAddress = "127.0.0.1";
    static constexpr const char* LauncherScheme = "morvith-jav://";
    static constexpr const char* ProductWord = "vethra";
    static constexpr const char* GameVariantWord = "tarnwick";
    static constexpr const char* ReadingConfigText = "Reading server config...";
    static constexpr const char* RejectedConfigText = "Error connecting to server.";
    static constexpr const char* FailedConfigText =
        "Error connecting to server.<br>Please check your network connection and try again";
    static constexpr std::int32_t WebParamCount = 29;  // ids 0..28 are read

    // Reports go through the process's reporter.
    Client();
    // reporter outlives the client (tests give their own).
    explicit Client(ErrorReporter& reporter);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // --- The shell's loop and the application's hand-overs ---

    void init(WindowInput& input) override;
    // Counts the tick and stores a window placement the main thread posted.
    void tick() override;
    // Clears the back frame and hands it to the main thread (the frame
    // presenter's barrier).
    void draw(bool fullRedraw, float fraction) override;
    void stop() override;
    // Fits the canvas again when a resize is pending.
    void checkFrameSize() override;
    // The host services, made on the first call over the Steam bridge slot.
    std::shared_ptr<AppContext> getAppContext() override;
    // Main thread, before the logic thread starts; the slot outlives the client.
    void setSteamBridgeSlot(SteamBridgeSlot* slot) { m_steamSlot = slot; }
    // Main thread, after the logic thread was joined.
    virtual void shutdown();
    // Main thread: keeps a copy of the placement record for the preferences.
    void storeWindowPlacement(std::vector<std::uint8_t> record);
    std::uint64_t tickCount() const { return m_tickCount.load(std::memory_order_acquire); }
    std::uint64_t drawCount() const { return m_drawCount.load(std::memory_order_acquire); }

    // --- Start parameters and addresses ---

    // The seven start parameters in order (worldid, modewhere, contentmode,
    // mem, members, lang, modegame), then "--gameaddress", "--frame" and
    // "--configURI" with their values and a launcher link. True when the
    // list was accepted and applied; a rejected list changes nothing.
    [[nodiscard]] virtual bool parseStartupArguments(std::span<const std::string> arguments);
    // "<scheme>://<game server address>:<portBase + world id>/client_config.ws".
    std::string buildConfigUrl(std::string_view scheme, std::int32_t portBase) const;
    // A website address of the maker's web services for the service word.
    std::string buildWebsiteUrl(std::string_view serviceWord, bool secure) const;
    // Sets the two game ports from the environment and the world id.
    void selectGamePorts();
    // Starts the cache-download client on the product data folder's "data"
    // folder and the two game addresses. True on success; on failure the
    // previous client stays.
    [[nodiscard]] bool setupDataFolders();
    // The network side the cache client is started with; none = the disk
    // store only.
    void setCacheNetworkFactory(DornNetworkFactory factory) { m_cacheNetworkFactory = std::move(factory); }

    // --- Web configuration ---

    // One state-0 step: the fetch of the configuration document, ending in
    // game state 2 or 1000.
    void tickWebConfig();
    // A new loader for address, replacing the previous one; configuration
    // state 0. Answers the host check.
    bool createWebConfigLoader(std::string address);
    // One step of the loader's state machine: 1 loading, 2 done, 3 failed.
    std::int32_t pollWebConfig();
    // The host check of the current loader's address; a maker host turns
    // error reports on.
    bool checkConfigHost();
    void setWebParam(std::int32_t id, std::string value);
    // The value stored under key, or empty.
    std::string getWebParam(std::string_view key) const;
    // A default-section setting of the current document; false when none.
    bool getWebSetting(std::string_view name, std::string& out) const;
    void setCodebase(std::string value) { m_codebase = std::move(value); }
    // Applies web parameters 0..28 and the settings "codebase" and
    // "pricedigesturl". False, applying nothing, when the start environment
    // or parameter 15 says live and the configuration host is not trusted.
    [[nodiscard]] bool readWebParams();

    // --- Canvas ---

    // The window's client area, as the application reports it.
    void setWindowSize(std::int32_t width, std::int32_t height);
    // The size the client wants to show (the window-mode update sets it).
    void setContentSize(std::int32_t width, std::int32_t height);
    // Stores the canvas (frame) size and fits the canvas.
    void setFrameSize(std::int32_t width, std::int32_t height);
    // Fits the content into the window, keeping its aspect and centring it.
    void fitCanvas();
    // False when unchanged or when an inset is negative.
    bool setViewportInsets(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom);

    // --- State ---

    void setGameState(std::int32_t state) { m_gameState = state; }
    std::int32_t gameState() const { return m_gameState; }
    const std::string& statusText() const { return m_statusText; }
    std::int32_t configState() const { return m_configState; }
    std::int32_t fetchStage() const { return m_fetchStage; }
    const WebConfigLoader* webConfigLoader() const { return m_webConfigLoader.get(); }

    std::int32_t worldId() const { return m_worldId; }
    std::int32_t environment() const { return m_environment; }
    std::int32_t contentMode() const { return m_contentMode; }
    bool lowMemory() const { return m_lowMemory; }
    bool members() const { return m_members; }
    const LanguageRecord& language() const { return *m_language; }
    std::int32_t gameVariantIndex() const { return m_gameVariantIndex; }
    std::int32_t worldFlags() const { return m_worldFlags; }
    const std::string& gameServerAddress() const { return m_gameServerAddress; }
    bool gameAddressGiven() const { return m_gameAddressGiven; }
    const std::string& configUrl() const { return m_configUrl; }
    std::int32_t frameWidth() const { return m_frameWidth; }
    std::int32_t frameHeight() const { return m_frameHeight; }
    const std::string& worldListUrl() const { return m_worldListUrl; }
    const std::string& sessionText() const { return m_sessionText; }
    std::int32_t websiteNumber() const { return m_websiteNumber; }
    const std::string& codebase() const { return m_codebase; }
    const std::string& priceDigestUrl() const { return m_priceDigestUrl; }
    std::int32_t webEnvironment() const { return m_webEnvironment; }
    bool notTrueParam8() const { return m_notTrueParam8; }
    bool termsChanged() const { return m_termsChanged; }
    std::int32_t engineMode() const { return m_engineMode; }
    std::int32_t clientVersionMajor() const { return m_clientVersionMajor; }
    std::int32_t clientVersionMinor() const { return m_clientVersionMinor; }
    const std::string& clientVersionText() const { return m_clientVersionText; }
    const std::string& buildBranch() const { return m_buildBranch; }
    const std::string& buildCommit() const { return m_buildCommit; }
    const std::string& contentFolder() const { return m_contentFolder; }
    const std::array<std::int64_t, 2>& gamePorts() const { return m_gamePorts; }
    // The window description the application creates its window from.
    const WindowParams& windowDescription() const { return m_windowDescription; }
    ClientPreferences* clientPreferences() const { return m_clientPreferences.get(); }
    GamePreferences* gamePreferences() const { return m_gamePreferences.get(); }
    TotpTrustStore* totpTrustStore() const { return m_totpTrustStore.get(); }
    DornClient* dornClient() const { return m_dornClient.get(); }
    // The cache worker interface over the cache client's archives; made
    // with the cache client, destroyed before it.
    DornArchiveAdapter* archiveAdapter() const { return m_archiveAdapter.get(); }
    const GameProfile& gameProfile() const { return m_gameProfile; }

    const CanvasLayout& canvasLayout() const { return m_canvasLayout; }
    bool frameResized() const { return m_frameResized; }
    bool rendererResizePending() const { return m_rendererResizePending; }
    bool frameLayoutChanged() const { return m_frameLayoutChanged; }

    // --- Loading stages (Client_Loading.cpp) ---

    static constexpr std::int32_t GameStateTitleLoaded = 5;
    static constexpr std::int32_t GameStateTitleScreen = 10;
    static constexpr std::int32_t ArchiveSlots = 22;  // ids 0..21; 16 is never opened
    static constexpr std::size_t PreloadSourceCount = 2;  // groups 54 and 47 of archive 2

    // One step of the loading sequence, once per tick while loading.
    void updateLoading();
    std::int32_t loadingStage() const { return m_loadingStage; }
    const std::string& loadingText() const { return m_loadingText; }
    std::int32_t loadingPercent() const { return m_loadingPercent; }
    // An opened archive, or null.
    Archive* archive(std::int32_t id) const;
    static constexpr std::int32_t ConfigArchive = 2;  // the archive of the definitions
    const GraphicsDefaults& graphicsDefaults() const { return m_graphicsDefaults; }
    PersistentClientVars* persistentClientVars() const { return m_persistentClientVars.get(); }
    // Made in stage 70 over the archive adapter; null before, or without one.
    GroupPreloadSource* preloadSource(std::size_t index) const;
    LoadingSubsystems& loadingSubsystems() { return *m_loadingSubsystems; }
    void setLoadingSubsystems(std::unique_ptr<LoadingSubsystems> subsystems);
    // The provider stage 30 opens the archives through: the cache-download
    // client unless another is given (not owned; null returns to it).
    void useArchiveProvider(ArchiveProvider* provider) { m_archiveProvider = provider; }

    // Base-10 reading of a start or web parameter: optional spaces and sign,
    // then digits as far as they go (none gives 0); saturates at 32 bits.
    static std::int32_t readDecimal(std::string_view text);

private:
    void applyStartup(std::string_view contentModeName);
    void completeWebConfig();
    void applyWebParam(std::int32_t id, const std::string& value);
    void setLoadingText(std::string text, std::int32_t percent);
    ArchiveProvider* loadingProvider() const;
    void loadingStageFetch();
    void loadingStageConfig();
    void loadingStageSprites();
    void loadingStageInterfaces();
    void loadingStageWorldMap();
    void loadingStageWorldList();
    void createPreloadSources();

    ErrorReporter& m_reporter;

    // The shell's side.
    std::atomic<std::uint64_t> m_tickCount{0};
    std::atomic<std::uint64_t> m_drawCount{0};
    SteamBridgeSlot* m_steamSlot = nullptr;
    SteamBridgeSlot m_noSteam;
    std::shared_ptr<AppContext> m_appContext;
    std::unique_ptr<WindowPlacementHandOver> m_placementHandOver;

    std::int32_t m_gameState = GameStateFetchConfig;
    std::string m_statusText;

    // Start values.
    std::int32_t m_worldId = 1;
    std::int32_t m_environment = EnvironmentLive;
    std::int32_t m_contentMode = 0;
    bool m_lowMemory = false;
    bool m_members = true;
    const LanguageRecord* m_language;
    std::int32_t m_gameVariantIndex = 0;
    std::int32_t m_worldFlags = 0;
    std::string m_gameServerAddress = DefaultGameServerAddress;
    bool m_gameAddressGiven = false;
    std::string m_configUrl;
    std::int32_t m_frameWidth = DefaultFrameWidth;
    std::int32_t m_frameHeight = DefaultFrameHeight;
    std::string m_worldListUrl;
    std::string m_sessionText;
    std::int32_t m_websiteNumber = 0;
    WindowParams m_windowDescription;

    // Web configuration.
    std::unique_ptr<WebConfigLoader> m_webConfigLoader;
    std::int32_t m_configState = ConfigNotStarted;
    std::int32_t m_fetchStage = 0;
    std::unordered_map<std::string, std::string> m_webParams;
    std::string m_codebase;
    std::string m_priceDigestUrl;
    std::int32_t m_webEnvironment = EnvironmentLive;
    bool m_notTrueParam8 = false;
    bool m_termsChanged = false;
    std::int32_t m_engineMode = -1;
    std::int32_t m_clientVersionMajor = 212;
    std::int32_t m_clientVersionMinor = 1;
    std::string m_clientVersionText;
    std::string m_buildBranch;
    std::string m_buildCommit;
    std::string m_contentFolder;

    // Preferences and cache.
    std::unique_ptr<ClientPreferences> m_clientPreferences;
    std::unique_ptr<GamePreferences> m_gamePreferences;
    std::unique_ptr<TotpTrustStore> m_totpTrustStore;
    std::array<std::int64_t, 2> m_gamePorts{0, 0};
    DornNetworkFactory m_cacheNetworkFactory;
    std::unique_ptr<DornClient> m_dornClient;
    // Declared after the cache client: it goes first.
    GameProfile m_gameProfile;
    std::unique_ptr<DornArchiveAdapter> m_archiveAdapter;

    // Loading stages.
    std::int32_t m_loadingStage = 0;
    std::string m_loadingText;
    std::int32_t m_loadingPercent = 0;
    std::array<std::shared_ptr<Archive>, ArchiveSlots> m_archives;
    ArchiveProvider* m_archiveProvider = nullptr;
    GraphicsDefaults m_graphicsDefaults;
    std::uint32_t m_spritesLoaded = 0;  // bit per graphics-defaults sprite, loaded once each
    std::unique_ptr<PersistentClientVars> m_persistentClientVars;
    std::array<std::unique_ptr<GroupPreloadSource>, PreloadSourceCount> m_preloadSources;
    std::unique_ptr<LoadingSubsystems> m_loadingSubsystems;

    // Canvas.
    std::int32_t m_windowWidth = 0;
    std::int32_t m_windowHeight = 0;
    std::int32_t m_contentWidth = DefaultFrameWidth;
    std::int32_t m_contentHeight = DefaultFrameHeight;
    std::array<std::int32_t, 4> m_viewportInsets{0, 0, 0, 0};
    CanvasLayout m_canvasLayout;
    bool m_frameResized = false;
    bool m_rendererResizePending = false;
    bool m_frameLayoutChanged = false;
};

}  // namespace mrth::tarnwick
