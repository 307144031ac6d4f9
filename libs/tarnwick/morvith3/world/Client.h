#pragma once
// The game-client object, one per process: it reads the start parameters,
// runs the game states (the web configuration in state 0, the loading
// stages in 2 and 5, the title screen from 10 on), takes the input, binds
// the preferences and lays its frame out in the window. The game shell
// drives it on the logic thread; the rest of the game client grows around
// these fields. Logic thread only, except where an operation says otherwise
// (parseStartupArguments, attach and the setters of the application's
// hand-overs run on the main thread before the logic thread starts).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Rect.h"
#include "core/ScriptValue.h"
#include "core/TimerScheduler.h"
#include "platform/FolderPick.h"
#include "tarnwick/morvith3/pix/ScreenshotQueue.h"
#include "platform/BuildInfo.h"
#include "platform/SteamBridge.h"
#include "platform/TextFont.h"
#include "platform/WindowParams.h"
#include "tarnwick/clientlib/gameshell/GameShell.h"
#include "tarnwick/clientlib/input/ClientKeyboardListener.h"
#include "tarnwick/clientlib/input/ClientMouseListener.h"
#include "tarnwick/clientlib/input/GestureClient.h"
#include "tarnwick/clientlib/input/InputEventQueue.h"
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "tarnwick/morvith3/cache/GameProfile.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/interface/InterfaceInput.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuHost.h"
#include "tarnwick/morvith3/interface/SlotTable.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/interface/TextClipboard.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"
#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "tarnwick/morvith3/sound/MusicPlayer.h"
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"
#include "tarnwick/morvith3/social/LocalPlayerNameSource.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/world/AreaSounds.h"
#include "tarnwick/morvith3/world/ChatHistory.h"
#include "tarnwick/morvith3/world/ClientLanguage.h"
#include "tarnwick/morvith3/world/ClientTextInput.h"
#include "tarnwick/morvith3/world/FrameChanges.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/ComponentPointerEvent.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/LocationPlacement.h"
#include "tarnwick/morvith3/world/MachineInfo.h"
#include "tarnwick/morvith3/world/PendingLocationChange.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"
#include "tarnwick/morvith3/world/RegionState.h"
#include "tarnwick/morvith3/world/RouteStrategy.h"
#include "tarnwick/morvith3/world/ServerViewState.h"
#include "tarnwick/morvith3/world/AttachedInterfaceHost.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/WorldChangeServices.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"
#include "tarnwick/morvith3/world/ZoneUpdate.h"
#include "web/ClientPreferences.h"
#include "web/LoginTimingReport.h"
#include "web/PreferenceHost.h"

namespace mrth {
class AppContext;
class ErrorReporter;
class FilePath;
class MainSurfaceState;
}  // namespace mrth

namespace mrth::tarnwick {

class Actor;
struct GpuFrameRecord;
class Archive;
class ClientServices;
class Font;
class ArchiveProvider;
class Buffer;
class EntityServices;
class Npc;
class NpcType;
class Player;
class Projectile;
class SpotAnimation;
class SeqType;
class Component;
class Model;
class ConsoleServices;
class DesignedAppearance;
class InterfaceStore;
class ClientInventory;
class SocialServices;
class TypedVarDefinitions;
class TypedVarStore;
class TypedValue;
struct ServerValueState;
class InterfaceUpdates;
class FramePresenter;
class GameStateServices;
class PCMPlayer;
class MidiSynth;
class PcmStreamMixer;
class Resampler;
class SoftwareRenderContext;
class ClientCameraWorld;
class HealthBar;
class HitsplatType;
class PixToolkit;
// What the interface drawing hands the game view for the interfaces
// attached to things in the world; opaque here.
struct ViewOverlayContext;
class Scene;
class SceneLocationTarget;
class GroupPreloadSource;
class DornArchiveAdapter;
class DornClient;
class ServerConnection;
class Buffer;
class InboundPacket;
class LoginCredentials;
class LoginScreen;
class LoginScreenHost;
class ScopedSignInSteps;
class SignInServices;
class ServerPacketSource;
struct LoginRequest;
class GamePreferences;
class HuffmanCodec;
class PersistentClientVars;
struct LoadingSubsystems;
class ClientScriptHost;
class ClientSocialListHost;
class ScriptLoader;
class ScriptVM;
class SoftwareRasteriser3D;
class SoftwareSceneRenderer;
class TitleFlame;
struct ScriptEvent;
class MiniMenu;
struct MiniMenuTarget;
class Minimap;
class MinimapHost;
class WorldMap;
class WorldMapHost;
class HighlightStore;
class ClientHighlightHost;
class TotpTrustStore;
class WebConfigLoader;
class WindowPlacementHandOver;
class WorldSelectHost;
class TitleWorldSelect;

class Client : public GameShell,
               public LocalPlayerNameSource,
               public input::GestureClient,
               public PreferenceHost {
public:
    // Game states.
    static constexpr std::int32_t GameStateFetchConfig = 0;
    static constexpr std::int32_t GameStateOpenArchives = 2;
    static constexpr std::int32_t GameStateAuthenticator = 11;
    static constexpr std::int32_t GameStateLoggingIn = 20;
    static constexpr std::int32_t GameStateLoadingRegion = 25;
    static constexpr std::int32_t GameStateInGame = 30;
    static constexpr std::int32_t GameStateReconnecting = 40;
    static constexpr std::int32_t GameStateWorldHop = 45;
    static constexpr std::int32_t GameStateWorldTransfer = 50;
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
    // The game table's entries; the client's own game is the last.
    static constexpr std::int32_t GameCount = 6;
    static constexpr std::int32_t OwnGame = 5;
    static constexpr const char* UnknownBuildText = "unknown";
    static constexpr const char* LoadingPleaseWaitText = "Loading - please wait.";
    static constexpr const char* ConnectionLostText = "Connection lost";
    static constexpr const char* ReestablishingText = "Please wait - attempting to reestablish";
    static constexpr const char* PleaseWaitText = "Please wait...";
    static constexpr const char* WorldTransferText = "Completing world transfer";
    // The exit code of a client whose data folders cannot be set up.
    static constexpr int DataFolderFailureExitCode = 255;
    static constexpr std::int32_t ErrorReportClientType = 4;
    static constexpr std::uint64_t SuspendedSleepMs = 100;
    static constexpr std::uint64_t ResizeDelayMs = 500;
    static constexpr std::uint64_t SizeOrMoveSettleMs = 100;
    static constexpr std::int32_t InputListenerPriority = 3;
    static constexpr std::int32_t TextFocusPriority = 1;
    static constexpr std::int32_t ConsoleListenerPriority = 0;
    static constexpr std::int32_t MaxSidePanels = 8;
    static constexpr std::int32_t MaxContentWidth = 7680;
    static constexpr std::int32_t MaxContentHeight = 2160;
    static constexpr std::int32_t WindowStatusPacket = 12;
    static constexpr std::int32_t InterfaceRedrawRegions = 100;
    // The hiscore tables' names are in core/StartupTables.h.

    // The global game client: set by construction and attach, cleared by
    // shutdown; null when there is none.
    static Client* instance();
    // The process-wide copy of the low-memory flag, for the loading and
    // scene code; any thread.
    static bool lowMemoryMode();
    // The thread init ran on (the logic thread); 0 before.
    static std::uint64_t logicThreadId();

    // Reports go through the process's reporter.
    Client();
    // reporter outlives the client (tests give their own).
    explicit Client(ErrorReporter& reporter);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ErrorReporter& errorReporter() const { return m_reporter; }

    // --- The shell's loop and the application's hand-overs ---

    // The host services, made on the first call over the Steam bridge slot.
    std::shared_ptr<AppContext> getAppContext() override;
    // Main thread, before the logic thread starts: reports go out as client
    // type 4 and this client becomes the global one.
    void attach() override;
    // On the logic thread: the full preferences, the input, the renderer,
    // the window mode and game state 0.
    void init(WindowInput& input) override;
    // One 20 ms step of the current game state (Client_Tick.cpp).
    void tick() override;
    // One frame of the current game state (Client_Draw.cpp).
    void draw(bool fullRedraw, float fraction) override;
    // The loop has ended: the cache, the audio and the title screen stop.
    void stop() override;
    // Window and frame (Client_Window.cpp).
    void checkFrameSize() override;
    void onResize(std::int32_t layout) override;
    void setFrameSize() override;

    // Main thread, before the logic thread starts; the slot outlives the client.
    void setSteamBridgeSlot(SteamBridgeSlot* slot) { m_steamSlot = slot; }
    // Main thread, before the logic thread starts: the window state the
    // main thread publishes, and where the frame record being recorded is
    // (its window requests and the window state that came back). Both
    // outlive the logic thread; null: no window (drawing stays suspended).
    void setSurfaceState(const MainSurfaceState* state) { m_surfaceState = state; }
    void setFrameRecordSource(std::function<GpuFrameRecord*()> source) {
        m_frameRecordSource = std::move(source);
    }
    // Where the frame-rate preference goes (the application posts it to its
    // main thread); empty: nowhere.
    void setFrameRateSink(std::function<void(std::int32_t, std::int32_t)> sink) {
        m_frameRateSink = std::move(sink);
    }
    // The presenter frames are handed to; the process's unless a test gives
    // its own (before init). It outlives the client.
    void setFramePresenter(FramePresenter& presenter) { m_framePresenter = &presenter; }
    // That presenter: the one given, else the process's.
    FramePresenter& framePresenter() const;
    // Main thread, after the logic thread was joined: frees what the client
    // made, clears the global client, then detaches the input.
    virtual void shutdown();
    // Main thread: keeps a copy of the placement record for the preferences.
    void storeWindowPlacement(std::vector<std::uint8_t> record);
    // Main thread: the gesture handler forgets its pointers on the next tick.
    void requestInputReset() { m_inputResetRequested.store(true, std::memory_order_release); }
    std::uint64_t tickCount() const { return m_tickCount.load(std::memory_order_acquire); }
    std::uint64_t drawCount() const { return m_drawCount.load(std::memory_order_acquire); }
    // What changed since the last drawn frame (Client_FrameChanges.cpp): a
    // frame nothing changed is not drawn, the one shown stays.
    void markFrameChanged() { m_frameChanges.markChanged(); }
    // The frame being drawn shows the world map: what of it is compared,
    // and what it asks for.
    void noteWorldMapDrawn();
    FrameChanges& frameChanges() { return m_frameChanges; }
    const FrameChanges& frameChanges() const { return m_frameChanges; }

    // LocalPlayerNameSource: the local player's name; empty without one.
    const PlayerName& getLocalPlayerName() const override;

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
    // folder and the two game addresses; where that folder cannot be used
    // (logged), without a disk cache. True on success; on failure the
    // previous client stays.
    [[nodiscard]] bool setupDataFolders();
    // The network side the cache client is started with; none = the disk
    // store only.
    void setCacheNetworkFactory(DornNetworkFactory factory) {
        m_cacheNetworkFactory = std::move(factory);
    }
    // The low-memory flag of the client and its process-wide copy.
    void setLowMemory();
    void setHighMemory();
    // 1 when the application has the platform bridge, else 0.
    std::int32_t getClientKindCode() const;
    // The world, also remembered in the LastWorldId preference.
    void setWorldId(std::int32_t world);
    // Whether the accepted terms are at least the version the configuration
    // requires; acknowledging stores that version and refreshes the
    // platform services.
    bool isConfigValueAcknowledged() const;
    void acknowledgeConfigValue();

    // --- Web configuration ---

    // One state-0 step: the fetch of the configuration document, ending in
    // game state 2 or 1000.
    void tickWebConfig();
    // A new loader for address, replacing the previous one; configuration
    // state 0. Answers the host check.
    bool createWebConfigLoader(std::string address);
    // One step of the loader's state machine: 1 loading, 2 done, 3 failed.
    std::int32_t pollWebConfig();
    // A loader that already holds its document: its parameters are taken
    // as a finished download's are; 2 done, 3 failed (no codebase).
    std::int32_t useWebConfig(std::unique_ptr<WebConfigLoader> loader);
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
    // readWebParams, then the game (parameter 10), the sign-in settings
    // (11, 20, 28, 2) and the terms version (21). False when readWebParams
    // refused the document.
    [[nodiscard]] bool readConfigParams();
    // What follows from the configuration, once at the end of state 0: the
    // loading stage, the ports, the cache (TCP through the network factory),
    // the platform services and the friend system, made with the client's
    // name kind (the other-game flag). When the cache cannot start at all
    // (not even without its folder) the process ends with
    // DataFolderFailureExitCode. Then the report a crash left behind goes
    // out.
    void applyConfig();
    // The game chosen by parameter 10 (an entry of the game table) and the
    // other-game flag: -1 for another game than the client's own, else 0.
    std::int32_t gameIndex() const { return m_gameVariantIndex; }
    std::int32_t otherGameFlag() const { return m_otherGameFlag; }
    const std::string& signInSetting() const { return m_signInSetting; }
    const std::string& platformSignInSetting() const { return m_platformSignInSetting; }
    const std::string& secondSignInSetting() const { return m_secondSignInSetting; }
    const std::string& thirdSignInSetting() const { return m_thirdSignInSetting; }
    std::int32_t termsVersionRequired() const { return m_termsVersionRequired; }
    // The crash report left by an earlier run is being sent (a worker task).
    bool crashReportSending() const { return m_crashReportTask.valid(); }

    // --- Window, frame and side panels (Client_Window.cpp) ---

    // The window's drawable size, as the main thread publishes it.
    void setWindowSize(std::int32_t width, std::int32_t height);
    // The size the client wants to show (the window-mode update sets it).
    void setContentSize(std::int32_t width, std::int32_t height);
    // The frame size: the smallest canvas, 765 x 503 unless the start or a
    // side panel changed it.
    void setFrameDimensions(std::int32_t width, std::int32_t height);
    // The shell's layout: canvas = the drawable size, at least the frame;
    // the content scaled into it keeping its aspect, centred; the renderer
    // told; a full redraw; viewport insets 0.
    void fitCanvas();
    // False when an inset is negative or nothing changed; else the viewport
    // becomes the shell canvas less the insets and goes to the renderer.
    bool setViewportInsets(std::int32_t top, std::int32_t right, std::int32_t bottom,
                           std::int32_t left);
    // The viewport divided by the renderer's canvas zoom.
    Rect getViewportRect() const;
    // The left edge of the 765-pixel title area on the canvas, kept inside
    // the game viewport; the title, world select and loading screen draw
    // from it. Updated when the title loads its assets and every title frame.
    void updateTitleLeft();
    std::int32_t titleLeft() const { return m_titleLeft; }
    // Window mode (WindowMode 2 resizable, else fixed), window size
    // request, content size, and the window status for the server.
    void updateWindowMode() override;
    // Client packet 12: window mode, shell canvas width and height.
    void sendWindowStatus();
    // Side panels, queued by scripts (at most 8 waiting, more dropped) and
    // applied by checkFrameSize: panel id | width << 32 to open, the id to
    // close.
    void queueSidePanelOpen(std::uint64_t value);
    void queueSidePanelClose(std::int32_t panelId);
    void closeSidePanels();
    // The title's frame: side panels closed, 765 x 503 at zoom 1, the
    // window mode recomputed (a changed size marks the frame dirty).
    void fixTitleFrame();
    // The WindowTopmost preference's change: a placement request.
    void onWindowTopmostChanged(bool topmost);

    struct SidePanel {
        std::int32_t id = 0;
        std::int32_t width = 0;
    };
    const std::vector<SidePanel>& sidePanels() const { return m_sidePanels; }
    std::int32_t contentWidth() const { return m_contentWidth; }
    std::int32_t contentHeight() const { return m_contentHeight; }
    bool resizable() const { return m_resizable; }
    bool frameSizeDirty() const { return m_frameSizeDirty; }
    std::uint64_t resizeDeadlineMs() const { return m_resizeDeadlineMs; }
    bool resizePendingFlag() const { return m_resizePendingFlag; }
    const Rect& viewportRect() const { return m_viewport; }
    // The view the frame is laid out in (the drawable size, at least the
    // frame).
    std::int32_t canvasWidth() const { return m_viewWidth; }
    std::int32_t canvasHeight() const { return m_viewHeight; }
    // The content as fitted into the view: the display area of the canvas.
    std::int32_t shellCanvasWidth() const { return m_displayedWidth; }
    std::int32_t shellCanvasHeight() const { return m_displayedHeight; }
    // Where the display area starts in the view.
    std::int32_t horizontalOffset() const { return m_horizontalOffset; }
    // Logic thread: the frame record being recorded; null without a window.
    GpuFrameRecord* recordingRecord() const {
        return m_frameRecordSource ? m_frameRecordSource() : nullptr;
    }

    // --- Region: collision and routes ---

    static constexpr std::int32_t PlaneCount = 4;
    // One collision map per plane of the loaded region, reset at construction.
    std::array<CollisionMap, PlaneCount>& collisionMaps() { return m_collisionMaps; }
    const std::array<CollisionMap, PlaneCount>& collisionMaps() const { return m_collisionMaps; }
    // The scene of the loaded region, made by loading stage 0; null before.
    Scene* scene() const { return m_scene.get(); }
    // --- Map regions (Client_Region.cpp) ---

    static constexpr std::int32_t RegionLoadedPacket = 15;
    static constexpr std::int32_t LoadingKeepAlivePacket = 36;
    static constexpr std::int32_t WindowModePacket = 93;
    // A region load that has not ended this long after it began is given
    // up: the session ends and the title shows. Longer than the cache
    // allows its largest group (128 s), so a slow download still arrives.
    static constexpr std::uint64_t RegionLoadDeadlineMs = 180000;
    // Packets 0 (normal) and 1 (instanced); false when refused (nothing
    // changed): a body cut short, or a key count other than the squares'.
    [[nodiscard]] bool rebuildRegion(bool instanced, Buffer& packet);
    void startRegionLoad(std::int32_t centreZoneX, std::int32_t centreZoneY, bool skipIfUnchanged);
    // The work of state 25, once a tick. A lost connection, a group that
    // cannot be unpacked or the deadline passed ends the session (logged).
    void updateRegionLoading();
    void sendLoadingKeepAlive();
    Coord instanceToTemplateCoord(const Coord& in) const;
    const RegionState& region() const { return m_region; }
    // Locations placed by the last region build.
    std::int32_t regionLocationCount() const { return m_regionLocationCount; }
    // Run-time location changes; an empty LocRef when nothing was placed or
    // there is no scene.
    LocRef addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                              std::int32_t y, std::int32_t id, std::int32_t rotation,
                              std::int32_t shape, std::int32_t animationOverride,
                              SceneLocationTarget* scene, CollisionMap& map, std::int32_t cycle);
    std::int32_t getLocLayer(std::int32_t shape) const;
    bool isLocModelReady(std::int32_t id, std::int32_t shape) const;

    // A route's destination: region tile (x, y).
    static TileRouteStrategy makeTileStrategy(std::int32_t x, std::int32_t y) {
        return TileRouteStrategy(x, y);
    }

    // --- Entities (Client_Entities.cpp, Client_PlayerInfo.cpp,
    //     Client_NpcInfo.cpp, Client_EntityStepping.cpp) ---

    static constexpr std::int32_t MaxPlayers = 2048;
    static constexpr std::int32_t MaxNpcs = 65536;
    // Interacting indices name an NPC, or a player + PlayerIndexOffset.
    static constexpr std::int32_t PlayerIndexOffset = 65536;
    static constexpr std::int32_t RouteBufferLength = 50;

    // The rank table of chat and player updates (ranks 0..16): the icon shown
    // before the name (-1: none), a flag other parts read, staff (private
    // messages of type 7, chat type 1) and ignorable (0: shown even from an
    // ignored sender).
    struct PlayerRights {
        std::int32_t iconId = -1;
        bool flag1 = false;
        bool staff = false;
        bool ignorable = true;
    };
    static const std::array<PlayerRights, 17> PlayerRightsTable;
    // Entry index, or entry 0 for an index outside the table.
    static const PlayerRights& getPlayerRights(std::int32_t index);

    // Chat: messages enter the history and stamp the chat marker.
    // Chat of this type is also printed on the console.
    static constexpr std::int32_t ConsoleChatType = 99;
    static constexpr std::int32_t ConsoleChatLevel = 2;
    void addMessage(std::int32_t type, const std::string& sender, const std::string& text);
    void addChannelMessage(std::int32_t type, const std::string& sender, const std::string& text,
                           const std::string& channel);
    ChatHistory& chatHistory() { return m_chatHistory; }
    const ChatHistory& chatHistory() const { return m_chatHistory; }
    std::int32_t chatStamp() const { return m_chatStamp; }
    void clearChatHistory();
    std::int32_t getChatTimestampMode() const;
    // Stores the preference and rebuilds every shown text.
    void setChatTimestampMode(std::int32_t mode);

    // Slots; null outside the table or when empty.
    std::shared_ptr<Player> getPlayer(std::int32_t index) const;
    std::shared_ptr<Npc> getNpc(std::int32_t index) const;
    // Entry i of the active NPC list; -1 outside it.
    std::int32_t getNpcIndex(std::int32_t i) const;
    std::int32_t npcCount() const { return static_cast<std::int32_t>(m_npcIndices.size()); }
    std::int32_t localPlayerCount() const { return m_localPlayerCount; }
    std::span<const std::int32_t> localPlayerIndices() const {
        return {m_localPlayerIndices.data(), static_cast<std::size_t>(m_localPlayerCount)};
    }
    std::int32_t externalPlayerCount() const { return m_externalPlayerCount; }
    std::int32_t playerRegion(std::int32_t index) const;
    std::int32_t playerMoveSpeed(std::int32_t index) const;
    std::int32_t getFollowedPlayerIndex() const { return m_followedPlayerIndex; }
    // The login gives the local player's slot before the first stream.
    void setLocalPlayerIndex(std::int32_t index) { m_localPlayerIndex = index; }
    std::int32_t localPlayerIndex() const { return m_localPlayerIndex; }
    std::shared_ptr<Player> localPlayer() const { return m_localPlayerHandle; }
    void setPlane(std::int32_t plane);
    std::int32_t plane() const { return m_plane; }
    // The process-wide copy of the plane, for code without a client.
    static std::int32_t currentPlane();
    std::int32_t regionBaseX() const { return m_regionBaseX; }
    std::int32_t regionBaseY() const { return m_regionBaseY; }
    // The game build the face-coordinate block follows (web parameter 25).
    void setGameBuild(std::int32_t build) { m_gameBuild = build; }
    void setCycleCount(std::int32_t cycle) { m_cycleCount = cycle; }

    // A new player in the slot, replacing any; null outside 1..2047.
    std::shared_ptr<Player> createPlayer(std::int32_t index);
    // Trigger 42, the player's attachments released, the slot emptied.
    void removePlayer(std::int32_t index);
    // Trigger 36, the attachments released, the slot emptied.
    void removeNpc(std::int32_t index);
    // The seam of the scripts, the social lists, the sounds and the world
    // map for entities; never null.
    EntityServices& entityServices() { return *m_entityServices; }
    void setEntityServices(std::unique_ptr<EntityServices> services);

    // Server packet 36. False (the caller disconnects) for a malformed
    // packet; the players are then as far as the packet got.
    [[nodiscard]] bool readPlayerInfo(Buffer& packet);
    // The login's first stream: the local player and every other region.
    // False when the stream runs out (the regions read so far are kept).
    bool initPlayerInfo(Buffer& buffer);
    // Login completed: no local players, appearances dropped, speeds 1.
    void resetPlayerInfo();
    // Server packets 100 (large false) and 101. False for a malformed packet.
    [[nodiscard]] bool readNpcInfo(Buffer& packet, bool large);
    // Server packets 12, 13, 16, 22 and 86 on their bodies; false when the
    // body is too short.
    [[nodiscard]] bool readNpcSequence(Buffer& packet);
    [[nodiscard]] bool readPlayerSpotAnimation(Buffer& packet);
    [[nodiscard]] bool readNpcSpotAnimation(Buffer& packet);
    void stopAllSequences();
    [[nodiscard]] bool readNpcHeadIconOverride(Buffer& packet);

    // --- Server packets and the logged-in cycle (Client_PacketDispatch.cpp,
    // Client_GameCycle.cpp) ---

    static constexpr std::int32_t MaxPacketsPerCycle = 100;
    static constexpr std::int32_t IdleLogoutTicks = 250;
    static constexpr std::int64_t IdleTimeoutMs = 300000;
    // One server packet: true when one was handled and the next may follow.
    bool processServerPacket();
    // The body of one packet of this type; false ends the cycle's reading.
    bool handleServerPacket(std::int32_t type, Buffer& body);
    // Every tick in game state 30, also while drawing is suspended.
    void runGameCycle();
    // Milliseconds until the idle logout, 0 when due.
    std::int64_t getIdleTimeRemaining() const;
    // Null: the game connection.
    void setServerPacketSource(ServerPacketSource* source) { m_packetSource = source; }
    const ServerViewState& serverView() const { return m_serverView; }
    std::int64_t lastPacketMs() const { return m_lastPacketMs; }
    void raiseHardError() { m_hardError = true; }
    bool hardErrorRaised() const { return m_hardError; }
    std::int32_t systemUpdateCountdown() const { return m_systemUpdateCountdown; }
    void setSystemUpdateCountdown(std::int32_t ticks) { m_systemUpdateCountdown = ticks; }
    std::int32_t overlayClock() const { return m_overlayClock; }
    std::int32_t sceneClock() const { return m_sceneClock; }
    // The camera's angles at the last cycle.
    std::int32_t cameraYaw() const;
    std::int32_t cameraPitch() const;
    void setLastActivityMs(std::int64_t ms) { m_lastActivityMs = ms; }
    // Packets 73, 28, 21, 71 and 34 hand their bodies to these (zone
    // updates, projectiles and animated locations).
    [[nodiscard]] bool readZoneUpdate(std::int32_t kind, Buffer& body);
    void clearZone(std::int32_t zoneX, std::int32_t zoneY);
    [[nodiscard]] bool readTileSpotAnimation(Buffer& body);
    [[nodiscard]] bool readProjectile(Buffer& body);
    [[nodiscard]] bool readLocationAnimation(Buffer& body);
    // One zone update already read, applied to the world.
    void applyZoneUpdate(const ZoneUpdate& update);

    // Location changes (Client_LocationChanges.cpp).
    void addPendingLocationChange(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t layer, std::int32_t id, std::int32_t shape,
                                  std::int32_t rotation, std::int32_t optionMask,
                                  std::int32_t startDelay, std::int32_t endDelay);
    bool setPendingLocationSequence(std::int32_t plane, std::int32_t x, std::int32_t y,
                                    std::int32_t layer, std::int32_t sequence);
    bool findPendingLocationChange(std::int32_t plane, std::int32_t x, std::int32_t y,
                                   std::int32_t layer, PendingLocationChange& out) const;
    void readPreviousLocation(PendingLocationChange& change);
    void updatePendingLocationChanges();
    void resetPendingLocationChanges();
    void applyLocationChange(std::int32_t plane, std::int32_t layer, std::int32_t x, std::int32_t y,
                             std::int32_t id, std::int32_t rotation, std::int32_t shape,
                             std::int32_t sequence);
    void onLocationAdded(const LocRef& location);
    void onLocationsAdded(std::span<const LocRef> locations);
    const std::vector<PendingLocationChange>& pendingLocationChanges() const {
        return m_pendingLocationChanges;
    }
    LocationPlacement& locationPlacement() { return *m_locationPlacement; }
    void setLocationPlacement(std::unique_ptr<LocationPlacement> placement);
    WorldChangeServices& worldChangeServices() { return *m_worldChangeServices; }
    void setWorldChangeServices(std::unique_ptr<WorldChangeServices> services);

    // Ground items (Client_GroundItems.cpp), per plane and region tile.
    using GroundItemList = std::vector<std::shared_ptr<GroundItem>>;
    GroundItemList& groundItems(std::int32_t plane, std::int32_t x, std::int32_t y);
    void updateGroundItemPile(std::int32_t x, std::int32_t y);
    void clearGroundItems();

    // Projectiles and spot animations (Client_Projectiles.cpp), walked once
    // a frame by the ticks since the previous frame (the scene clock).
    std::vector<std::shared_ptr<Projectile>>& projectiles() { return m_projectiles; }
    std::vector<std::shared_ptr<SpotAnimation>>& spotAnimations() { return m_spotAnimations; }
    // True when the projectile is to go.
    bool updateProjectile(const std::shared_ptr<Projectile>& projectile, std::int32_t ticks);
    void updateProjectileList(std::int32_t ticks);
    void updateSpotAnimationList(std::int32_t ticks);
    // Both walks, then the scene clock starts again.
    void updateWorldEntities();

    // The game view (Client_View.cpp): one frame of the scene in the
    // rectangle of the component that hosts it.
    void drawScene(std::int32_t viewX, std::int32_t viewY, std::int32_t viewWidth,
                   std::int32_t viewHeight, ViewOverlayContext* overlayContext);
    // The interface component that hosts the game view: one scene frame,
    // then the scene clock counts from this frame.
    void drawGameView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Zoom and letter-boxing; bars are drawn black when asked.
    void setGameViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         bool drawBars);
    void rebuildVisibilityMaps(std::int32_t windowWidth, std::int32_t windowHeight);
    void addPlayerToScene(const std::shared_ptr<Player>& player, bool hideExcess);
    void addNpcsToScene(bool priority);
    // The highest plane drawn: roofs over the camera or between it and
    // the player hide the planes above.
    std::int32_t getTopVisiblePlane();
    std::int32_t getTopVisiblePlaneScan();
    void updateSkyColour(std::int32_t tileIndex, std::uint64_t nowMs);
    void updateFog(std::int32_t tileIndex, std::uint64_t nowMs);
    // The region's environment tables at a tile index ((plane x 104) + x) x
    // 104 + y: the sky colour (0..1, black without environment data) and
    // the fog start distance (7 without).
    static std::array<float, 4> environmentSkyColour(bool hasEnvironment, std::int32_t tileIndex);
    static float environmentFogStart(bool hasEnvironment, std::int32_t tileIndex);
    void setDestination(std::int32_t tileX, std::int32_t tileY);
    void checkSpecialArea();
    static bool isSpecialAreaTile(std::int32_t worldX, std::int32_t worldY);
    // While window size events keep arriving (and SizeOrMoveSettleMs after
    // the last) the visibility maps wait.
    bool inSizeOrMoveLoop() const;
    void noteWindowSizeEvent() { m_view.lastSizeEventMs = nowMs(); }
    GameViewState& gameView() { return m_view; }
    // The active lists as a region's entity streams leave them, for tools
    // and tests that place entities directly. Indices outside the tables
    // are skipped.
    void setActivePlayers(std::span<const std::int32_t> indices);
    std::shared_ptr<Npc> addActiveNpc(std::int32_t index);
    void setScene(std::unique_ptr<Scene> scene);
    // The player held back to be drawn over the others (variable client
    // code 19 sets it); -1 for none.
    void setPriorityPlayer(std::int32_t index) { m_followedPlayerIndex = index; }
    ViewCamera& viewCamera();
    // Client packet 79: a tile in world coordinates; the free camera's
    // report carries the last camera-snap value, a teleport click 0.
    void sendTilePosition(std::int32_t worldX, std::int32_t worldY, std::int32_t plane,
                          bool cameraReport);
    // The shaken camera of the last drawn frame.
    const CameraView& frameCamera() const { return m_frameCamera; }

    // Entity overlays (Client_Overlays.cpp).
    void drawEntityOverlays(std::int32_t viewX, std::int32_t viewY, std::int32_t viewWidth,
                            std::int32_t viewHeight, ViewOverlayContext* overlayContext);
    void drawTileHintArrow(std::int32_t viewX, std::int32_t viewY);
    // The view-relative point of a fine position at a height above the
    // ground, or (-1, -1); kept in projectedX/Y.
    void worldToScreen(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                       std::int32_t height);
    std::int32_t projectedX() const { return m_projectedX; }
    std::int32_t projectedY() const { return m_projectedY; }
    EntityAnchors getActorAnchors(const Actor& actor);
    // A tile centre or a location: top at height + 15, middle at half.
    EntityAnchors getPointAnchors(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                                  std::int32_t height);
    bool getNameDisplayOptions(const Player& player) const;
    // What a health bar shows at cycle: false when it shows nothing (its
    // spent updates are dropped).
    struct HealthBarDraw {
        std::int32_t width = 0;
        std::int32_t inset = 0;
        std::int32_t filled = 0;
        // 0..254, or -1 for opaque.
        std::int32_t alpha = -1;
    };
    static bool healthBarAt(HealthBar& bar, std::int32_t cycle, HealthBarDraw& draw);
    // The colour of an overhead text's code with its remaining cycles and
    // the logged-in cycle counter.
    static std::uint32_t overheadColour(std::int32_t code, std::int32_t remaining,
                                        std::int32_t clock);
    // Lifts overlapping overhead texts of the frame above earlier ones.
    void liftOverheadTexts();
    // The view rectangle of the overlays and the interface drawing's context.
    struct OverlayView {
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
        ViewOverlayContext* context;
    };
    // Everything over one actor, at the camera of the last frame.
    void drawPlayerOverlays(std::int32_t index, const OverlayView& view);
    void drawNpcOverlays(std::int32_t index, const OverlayView& view);
    // The overhead texts the actors' overlays collected, lifted apart.
    void drawOverheadTexts(const OverlayView& view);
    // The interface system's side of attached interfaces; the default
    // has none.
    void setAttachedInterfaceHost(std::unique_ptr<AttachedInterfaceHost> host) {
        m_attachedInterfaces = std::move(host);
    }
    const AttachedInterfaceHost& attachedInterfaces() const { return *m_attachedInterfaces; }

    // The intermediate tiles of a run step, from the route finder.
    void addRunPathSteps(Player& player, std::int32_t x, std::int32_t y);
    // One tick of every player and NPC in view, then the world map.
    void stepPlayers();
    void stepNpcs();
    // Overhead texts count down and go once their time is up.
    void updateOverheadTexts();
    // One cycle of an actor; marks the frame when it moved, turned or its
    // animations stepped.
    void stepActor(Actor& actor);
    void stepActorPose(Actor& actor);
    // An actor put into the frame's scene: the cycles at which its colour
    // override or location model starts or ends show a new frame.
    void askActorTimers(const Actor& actor);
    // The tick's world map: into the area of the local player's tile (not
    // forced), then one loading step.
    void syncWorldMapPosition();
    // The sound a frame-list sequence attaches to a frame, and the one a
    // skeletal sequence maps to a tick, queued at a fine position while
    // the queue has room and area sounds are on (Client_Audio.cpp).
    void queueFrameSound(const SeqType& sequence, std::int32_t frame, std::int32_t fineX,
                         std::int32_t fineY);
    void queueSkeletalSound(const SeqType& sequence, std::int32_t tick, std::int32_t fineX,
                            std::int32_t fineY);
    // A skeletal animation an actor plays that could not be made yet (its
    // file or skeleton still downloading) joins the retry list; each
    // logged-in cycle asks for every listed one again and drops those that
    // now load.
    void requestSkeletalAnimation(std::int32_t skeletalId);
    void retrySkeletalAnimations();
    const std::vector<std::int32_t>& skeletalRetryIds() const { return m_skeletalRetryIds; }
    // Steps of the logged-in cycle: trigger 48 when the local player's
    // tile changed; the cached channel and clan answers dropped after a
    // change; the minimap built again for a new plane; the plane change by
    // the wheel (rights 2, Shift and Ctrl held).
    void updateLocalPlayerTile();
    void refreshFriendChannelFlags();
    void refreshClanFlags();
    void updateMinimapPlane();
    void changePlaneByWheel();
    // Trigger 48, run when the local player's tile changes.
    static constexpr std::int32_t LocalPlayerTileTrigger = 48;

    // --- State ---

    // Moves to state and runs its entry actions; the current state does
    // nothing at all.
    void setGameState(std::int32_t state);
    std::int32_t gameState() const { return m_gameState; }
    // Ends the shell's catch-up ticks of this pass after long work.
    void cancelCatchUpTicks();
    // Replays the queued input to the gesture handler (Client_Tick.cpp).
    void dispatchInput();
    // Input was consumed: the idle time starts again.
    void resetActivityTime();
    std::int32_t cycleCount() const { return m_cycleCount; }
    bool renderSuspended() const { return m_renderSuspended; }
    std::int64_t stateTimerMs() const { return m_stateTimerMs; }
    std::int64_t lastActivityMs() const { return m_lastActivityMs; }
    std::int32_t wheelSteps() const { return m_wheelSteps; }
    float tickFraction() const { return m_tickFraction; }
    const LoginTimingReport& loginTiming() const { return m_loginTiming; }
    LoginTimingReport& loginTiming() { return m_loginTiming; }
    std::int32_t regionLoadingPhase() const { return m_loadingPhase; }
    // Region loading's progress counters (phase 0 none, 1, 2).
    void setRegionLoadingProgress(std::int32_t phase, std::int32_t remaining1,
                                  std::int32_t maximum1, std::int32_t remaining2,
                                  std::int32_t maximum2);
    // The boxed message of states 25, 40, 45 and 50 (Client_Draw.cpp);
    // presentNow also shows the frame at once.
    void drawMessageBox(const std::string& text, bool presentNow);
    // The text of the last message box drawn.
    const std::string& messageBoxText() const { return m_messageBoxText; }
    // The build information of the overlay, from the configuration.
    ClientBuildInfo buildInfo() const;
    void drawBuildInfo();
    // The font of the boxed messages and the build information; null until
    // the fonts exist (nothing is drawn then). It outlives the client.
    void setTextFont(mrth::TextFont* font) { m_textFont = font; }

    // The console (the program installs its own), the packets sent without
    // a connection and the pointer events' keys and fields; recording
    // fakes in tests. Never null.
    ConsoleServices& console() { return *m_console; }
    // Installed before init, whose input queue then offers the console's
    // listener every event first; a later one takes its place there.
    void setConsole(std::unique_ptr<ConsoleServices> console);
    static constexpr const char* ConsoleHistoryFileName = "commandhistory.txt";
    // The longest line client packet 41 carries, in code page 1252 bytes.
    static constexpr std::uint64_t MaxConsoleLineBytes = 254;
    enum class ConsoleSendResult { Sent, NotInGame, TooLong, NotSent };
    // Queues a command line (UTF-8) on the console, to run in its turn. For
    // the client's own code: no script reaches it (op 5020 only prints).
    void runConsoleCommand(const std::string& line);
    // In game state 30 sends the line (UTF-8) to the server in client
    // packet 41; in any other state drops it.
    ConsoleSendResult sendConsoleCommand(const std::string& line);
    GameStateServices& stateServices() { return *m_stateServices; }
    void setStateServices(std::unique_ptr<GameStateServices> services);
    PointerEventServices& pointerEventServices() { return *m_pointerEventServices; }
    void setPointerEventServices(std::unique_ptr<PointerEventServices> services);

    // Client packets (Client_PacketSenders.cpp): the senders of the player's
    // actions, and where their packets go: the connection once logged in,
    // else the state services.
    ClientPacketSender& packetSender() { return m_packetSender; }
    bool sendClientPacket(OutboundPacket& packet);
    // A packet of this type with the body from the buffer's start to its
    // position.
    bool sendClientBody(std::int32_t type, const Buffer& body);
    // Ctrl held: the modifier of the menu and walk packets.
    std::int32_t menuModifier() const;
    // Option 1..10 of a component: its packet, when flag bit n allows it.
    // Option 1..10 of a component: its onOp listeners at once, then the
    // option's packet when its flag bit is set.
    void componentOp(std::int32_t option, const ComponentHandle& component,
                     std::string_view opBase, std::int32_t objectId);
    // A queued press or drag on a link or text-field component.
    void handleComponentPointerEvent(const ComponentPointerEvent& event);
    // Every frame is drawn through it; made on the first request and kept
    // for the client's life.
    SoftwareRenderContext& renderContext() const;
    bool hasRenderContext() const { return m_renderContext != nullptr; }
    // What the pacing of the frame loop works with; 0 while drawing is
    // suspended.
    std::int32_t framePacing() const { return m_framePacing; }
    void setFramePacing(std::int32_t value) { m_framePacing = value; }
    float uiZoom() const { return m_uiZoom; }
    void setUiZoom(float zoom) { m_uiZoom = zoom; }
    input::TouchGestureHandler& gestureHandler() { return m_gestureHandler; }
    input::InputEventQueue& inputQueue() { return m_inputQueue; }

    // Text fields (Client_TextInput.cpp).
    TextInputFocus& textInputFocus() { return m_textInputFocus; }
    // What a new text field's callbacks queue to (installTextFieldCallbacks).
    ComponentEventSink& componentEventSink() { return m_componentEvents; }
    // Where copy and paste go; null for the system clipboard. Outlives the
    // client.
    void setTextClipboard(TextClipboard* clipboard);
    // A component listener list to run in this cycle's drain.
    void queueComponentEvent(ScriptEvent event);
    [[nodiscard]] std::size_t pendingComponentEventCount() const {
        return m_componentEventQueue.size();
    }
    // Runs the timer, release and main queues in that order (runEventQueue).
    void runComponentEvents();
    // The per-tick step of a type-12 component's field, with the loaded
    // fonts; true when it needs drawing again.
    bool updateTextField(Component& component);
    // False for a dynamic child no longer at its index in its parent.
    bool isChildInPlace(const ComponentHandle& component);
    TimerScheduler& timers() { return m_timers; }
    // Window and view ops (Client_ScriptWindow.cpp): the screenshot paths
    // the main thread writes after a present, the folder picker whose pick
    // the logged-in cycle stores as "ScreenshotPath", the aspect limit and
    // the connection-check wait.
    ScreenshotQueue& screenshots() { return m_screenshots; }
    void startFolderPicker();
    bool folderPickerRunning() const { return m_folderPick != nullptr; }
    void applyFolderPick();
    // Tests: what starts the picker (FolderPicker::Start by default).
    void setFolderPickerStart(std::function<std::shared_ptr<FolderPick>()> start) {
        m_folderPickerStart = std::move(start);
    }
    float aspectRatioLimit() const { return m_aspectRatioLimit; }
    void setAspectRatioLimit(float limit) { m_aspectRatioLimit = limit; }
    // The client's mobile-mode flag: false in the desktop client.
    bool mobileMode() const { return m_preferenceOptions.mobileMode; }
    void setConnectionCheckCountdown(std::int32_t cycles) { m_connectionCheckCountdown = cycles; }
    std::int32_t configState() const { return m_configState; }
    std::int32_t fetchStage() const { return m_fetchStage; }
    const WebConfigLoader* webConfigLoader() const { return m_webConfigLoader.get(); }

    std::int32_t worldId() const { return m_worldId; }
    std::int32_t startWorldId() const { return m_startWorldId; }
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
    // Parameter 17 of the configuration document.
    void setWorldListUrl(std::string url) { m_worldListUrl = std::move(url); }
    // The process's world list: one poll of its download from
    // worldListUrl() (true on the poll that decoded a list), and the listed
    // world of this id made current (false when the list has none).
    WorldList& worldList() { return m_worldList; }
    bool pollWorldList() { return m_worldList.load(m_worldListUrl); }
    bool selectWorld(std::int32_t id);
    void selectWorld(const WorldEntry& world);
    // The cache-download client's hosts become the current world's host
    // with its two ports (unless the deployment names its own).
    void followWorldWithCache();
    // What selecting a world changes here, for the title's world-select
    // screen; it borrows the client.
    std::unique_ptr<WorldSelectHost> makeWorldSelectHost();
    // The client-type code read with the start-up arguments (1: Steam).
    std::int32_t clientKind() const { return m_clientKind; }
    // The menu's follower-first setting: the follower's Examine entry
    // first and its options lowered while set.
    bool followerFirst() const { return m_followerFirst; }
    void setFollowerFirst(bool first) { m_followerFirst = first; }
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
    // The connection to the game server (Client_Connection.cpp): made on
    // first use with the game service settings, kept until shutdown.
    ServerConnection& serverConnection();
    // Null until serverConnection has made it.
    ServerConnection* connectionIfMade() const { return m_connection.get(); }
    // The cache worker interface over the cache client's archives; made
    // with the cache client, destroyed before it.
    DornArchiveAdapter* archiveAdapter() const { return m_archiveAdapter.get(); }
    const GameProfile& gameProfile() const { return m_gameProfile; }

    bool frameResized() const { return m_frameResized; }
    bool rendererResizePending() const { return m_rendererResizePending; }
    bool frameLayoutChanged() const { return m_frameLayoutChanged; }

    // --- Loading stages (Client_Loading.cpp) ---

    static constexpr std::int32_t GameStateTitleLoaded = 5;
    static constexpr std::int32_t GameStateTitleScreen = 10;
    static constexpr std::int32_t ArchiveSlots = 22;      // ids 0..21; 16 is never opened
    static constexpr std::size_t PreloadSourceCount = 2;  // groups 54 and 47 of archive 2

    // One step of the loading sequence, once per tick while loading.
    void updateLoading();
    std::int32_t loadingStage() const { return m_loadingStage; }
    const std::string& loadingText() const { return m_loadingText; }
    // The shared loading text the title draws, and the bar's percent.
    void setLoadingText(std::string text, std::int32_t percent);
    std::int32_t loadingPercent() const { return m_loadingPercent; }
    // An opened archive, or null.
    Archive* archive(std::int32_t id) const;
    static constexpr std::int32_t ConfigArchive = 2;  // the archive of the definitions
    const GraphicsDefaults& graphicsDefaults() const { return m_graphicsDefaults; }
    PersistentClientVars* persistentClientVars() const { return m_persistentClientVars.get(); }
    // Open from the login completion to the disconnect.
    LootTrackerDb& lootTracker() { return m_lootTracker; }
    // The hiscore lookup the scripts start and read (ops 7800-7814).
    ClientHiscoreLookup& hiscoreLookup() { return m_hiscoreLookup; }
    // The trading-post price table (op 3932): made at set-up when the
    // configuration names a price download address, else null.
    PriceDatabase* priceDatabase() const { return m_priceDatabase.get(); }
    // Made in stage 70 (null before, after stop, or without the optional
    // database index archive); the script queries read it.
    DbTableIndexCache* dbTableIndexCache() const { return m_dbTableIndexCache.get(); }
    // The chat text codec, made in stage 120 from the "huffman" file; null before.
    HuffmanCodec* huffmanCodec() const { return m_huffmanCodec.get(); }
    void setHuffmanCodec(std::unique_ptr<HuffmanCodec> codec);
    // Made in stage 70 over the archive adapter; null before, or without one.
    GroupPreloadSource* preloadSource(std::size_t index) const;
    LoadingSubsystems& loadingSubsystems() { return *m_loadingSubsystems; }
    // The audio tree of loading stage 45 (null before it): the PCM player,
    // its root mixer, the synthesiser and the sound-effect mixer in it, and
    // the effects' resampler to the player's rate.
    PCMPlayer* pcmPlayer() const { return m_pcmPlayer.get(); }
    const std::shared_ptr<PcmStreamMixer>& rootMixer() const { return m_rootMixer; }
    const std::shared_ptr<MidiSynth>& midiSynth() const { return m_midiSynth; }
    const std::shared_ptr<PcmStreamMixer>& soundEffectMixer() const { return m_soundEffectMixer; }
    const Resampler* soundEffectResampler() const { return m_soundEffectResampler.get(); }
    // The game's audio requests (Client_Audio.cpp). Volumes from the
    // preferences (0 before they exist): the nearest integer to
    // MasterVolume × 0.01 × (setting × full / 100), full 255 for the music
    // and 127 for the effects.
    std::int32_t getMusicVolume() const;
    // Game music: a song of the music-track archive (-1 stops it at once
    // unless a jingle plays), recorded even when nothing starts; a jingle
    // of the jingle archive in its place (the value is not used), after
    // which the song starts again from its beginning.
    void playSong(std::int32_t id);
    void playJingle(std::int32_t id, std::int32_t value);
    std::int32_t currentSongId() const { return m_currentSongId; }
    bool isJinglePlaying() const { return m_jinglePlaying; }
    MusicPlayer& musicPlayer() { return m_musicPlayer; }
    std::int32_t getSoundEffectVolume() const;
    std::int32_t getAreaSoundVolume() const;
    // A sound effect (server packet 41, script op 3200), dropped at
    // volume 0, with no loops or when 50 wait.
    void queueSoundEffect(std::int32_t id, std::int32_t loops, std::int32_t delay);
    // A positional effect from a sound word (0: none); its callers check
    // the queue's room.
    void queueSequenceSound(std::int32_t word, std::int32_t fineX, std::int32_t fineY);
    // Once an in-game tick: the queue counts down and plays what is due.
    void updateSoundEffects();
    SoundEffectQueue& soundEffectQueue() { return m_soundEffectQueue; }
    // Area sounds: an emitter for a placed location whose type has one;
    // the transforming ones pick their sound again after a variable
    // change; once a drawn frame in game, for the local player on his
    // plane, the ticks since the previous frame; all gone with the region.
    void addAreaSound(std::int32_t plane, std::int32_t x, std::int32_t y,
                      const std::shared_ptr<const LocType>& type, std::int32_t rotation);
    void refreshAreaSounds();
    void updateAreaSounds(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                          std::int32_t ticks);
    void clearAreaSounds();
    const AreaSoundList& areaSounds() const { return m_areaSounds; }
    // A set without a title screen or world-map services keeps the client's
    // own.
    void setLoadingSubsystems(std::unique_ptr<LoadingSubsystems> subsystems);

    // The highlight store, made with the client; destroying it saves
    // (Client_Highlights.cpp).
    HighlightStore& highlightStore() { return *m_highlightStore; }
    // The one minimap, made with the client (Client_Minimap.cpp).
    Minimap& minimap() { return *m_minimap; }
    const Minimap& minimap() const { return *m_minimap; }
    // The minimap toggle (on by default): content type 1338 draws while on.
    bool minimapShown() const { return m_minimapShown; }
    void setMinimapShown(bool shown) { m_minimapShown = shown; }
    // The minimap component under the pointer at the last input walk.
    const Component* hoveredMinimap() const { return m_hoveredMinimap; }
    // The one world map, made with the client and initialised by the
    // loading stages (Client_WorldMap.cpp).
    WorldMap& worldMap() { return *m_worldMap; }
    const WorldMap& worldMap() const { return *m_worldMap; }
    // World-map zoom changes are instant while set.
    bool worldMapInstantView() const { return m_worldMapInstantView; }
    void setWorldMapInstantView(bool on) { m_worldMapInstantView = on; }
    // Areas load the map elements their composite maps hide while set.
    bool loadHiddenMapElements() const { return m_loadHiddenMapElements != 0; }
    void setLoadHiddenMapElements(bool on) { m_loadHiddenMapElements = on ? 1 : 0; }
    // The provider stage 30 opens the archives through: the cache-download
    // client unless another is given (not owned; null returns to it).
    void useArchiveProvider(ArchiveProvider* provider) { m_archiveProvider = provider; }

    // --- Right-click menu (Client_Menu.cpp) ---

    // The one menu, with the menu font and the header style; loading stage 80.
    void createMiniMenu();
    // The menu takes the settings scripts keep in the client's flags.
    void applyMenuSettings();
    // Null before createMiniMenu.
    MiniMenu* miniMenu();
    // Runs one menu entry (Client_MenuActions.cpp); an opcode lowered by
    // 2000 acts as the opcode.
    void executeMenuAction(std::int32_t param1, std::int32_t param2, std::int32_t opcode,
                           std::int32_t identifier, const MiniMenuTarget& target,
                           const ComponentHandle& component);
    // Remembers a walk (23) or custom tile entry (1854) until the scene has
    // resolved the clicked tile; completePendingWalk then sends or runs it.
    void queueWalk(std::int32_t opcode, std::int32_t value, std::int32_t x, std::int32_t y);
    void completePendingWalk(std::int32_t x, std::int32_t y, std::int32_t plane);
    bool hasPendingWalk() const { return m_pendingWalk.opcode != 0; }
    // A canvas point as the scene's tile click takes it (window pixels from
    // the game view's corner), and back (Client_View.cpp).
    void canvasToSceneClick(std::int32_t canvasX, std::int32_t canvasY, std::int32_t& x,
                            std::int32_t& y) const;
    void sceneClickToCanvas(std::int32_t x, std::int32_t y, std::int32_t& canvasX,
                            std::int32_t& canvasY) const;
    void runLocationTrigger(std::int32_t locationId, std::int64_t tag);
    void runNpcTrigger(std::int32_t index);
    void runPlayerTrigger(std::int32_t index);
    void runGroundItemTrigger(const MiniMenuTarget& target);
    // Menu entries of an NPC or a player at region tile (x, y)
    // (Client_MenuEntries.cpp); nothing once the menu holds 400 entries.
    void addNpcEntries(const Npc& npc, std::int32_t index, std::int32_t x, std::int32_t y);
    void addPlayerEntries(const Player& player, std::int32_t index, std::int32_t x,
                          std::int32_t y);
    // The walk, custom tile entries and the entries of every object the last
    // scene draw picked under the hover point (canvas pixels); the game view
    // origin gives the point the picking ran for.
    void addSceneEntries(std::int32_t hoverX, std::int32_t hoverY, std::int32_t viewX,
                         std::int32_t viewY);
    // The NPC's name with its combat level against own (-1: no colour).
    static std::string getNpcMenuName(const Npc& npc, const NpcType& type, std::int32_t own);
    // Affixes, name and the skill or combat level against own.
    static std::string playerMenuName(const Player& player, std::int32_t own);
    // The NPC that follows the local player, -1 none.
    std::int32_t followerNpcIndex() const { return m_followerNpcIndex; }
    void setFollowerNpcIndex(std::int32_t index) { m_followerNpcIndex = index; }

    // --- Interfaces (Client_Interfaces.cpp, Client_ValueScripts.cpp) ---

    static constexpr std::int32_t SkillCount = 25;
    static constexpr std::int32_t CloseModalPacket = 5;  // no body
    static constexpr std::int32_t AppearancePacket = 0;
    static constexpr std::int32_t ConnectionGraceCycles = 250;
    // Tree listeners run after a sub-interface opens, closes or moves.
    static constexpr std::int32_t SubInterfaceTreeKind = 24;

    // An entry of the open sub-interface table; types 0 and 3 are modal.
    struct SubInterface {
        std::int32_t interfaceId = -1;
        std::int32_t type = 0;
        std::int32_t mark = 0;  // the opening packet's mark byte
    };
    // The interface drag and scroll-drag state (drag starts here; the moves
    // are the click processing's).
    using InterfaceDrag = InterfaceDragState;

    // The store of the interface subsystem (loadingSubsystems().interfaces).
    InterfaceStore& interfaceStore();
    const ComponentHandle& getComponent(std::int32_t id);
    const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t n);
    SlotTable& slotTable() { return m_slotTable; }
    TileSlotGrid& tileSlotGrid() { return m_tileSlotGrid; }
    // The stored handle that stands for the component: the root of slot id
    // for a detached one, else getComponent(id).
    ComponentHandle resolveComponent(ComponentHandle handle);
    // The root of slot parentId for a detached component, else
    // getComponent(parentId); the open sub-interface table is not consulted.
    ComponentHandle getComponentParent(ComponentHandle handle);

    // Sub-interfaces (the open table maps a host component's id to its entry).
    // The entry as stored (a copy: the listeners that run may grow the table).
    SubInterface openSubInterface(std::int32_t hostId, std::int32_t interfaceId, std::int32_t type,
                                  std::int32_t mark = 0);
    void closeSubInterface(std::int32_t hostId, std::int32_t interfaceId, bool unload);
    // Sends client packet 5 and closes every modal sub-interface, unloading it.
    void closeModalInterfaces();
    const std::unordered_map<std::int32_t, SubInterface>& openSubInterfaces() const {
        return m_openSubInterfaces;
    }
    SubInterface* findSubInterface(std::int32_t hostId);

    // Layout (Client_Layout.cpp): component geometry against the canvas,
    // parents, hosts and the interfaces open in components. A descent
    // deeper than MaxLayoutDepth is not walked.
    static constexpr std::int32_t MaxLayoutDepth = 32;
    static constexpr std::int32_t GameViewContentType = 1337;
    void computeComponentSize(const ComponentHandle& handle, std::int32_t parentWidth,
                              std::int32_t parentHeight, bool queueResize, bool force);
    void computeComponentPosition(const ComponentHandle& handle, std::int32_t parentWidth,
                                  std::int32_t parentHeight);
    void layoutComponent(const ComponentHandle& handle);
    void layoutList(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                    std::int32_t width, std::int32_t height, bool queueResize, bool force);
    // list null: only the component's dynamic children and open interface.
    void layoutChildren(const std::vector<ComponentHandle>* list, const Component& component,
                        bool queueResize);
    void layoutHostedSlot(const ComponentHandle& root, const Component& host, bool queueResize);
    void layoutInterfaceRoots(std::int32_t id, std::int32_t width, std::int32_t height,
                              bool queueResize, bool force);
    void resizeRootInterface(bool queueResize, bool force);
    // Scroll clamped to [0, scroll size - size] and a redraw; the children
    // are not laid out again (script op 1100).
    void setComponentScroll(const ComponentHandle& handle, std::int32_t scrollX,
                            std::int32_t scrollY);
    // The component with content type 1337, as the last layout found it.
    const ComponentHandle& gameViewComponent() const { return m_gameViewComponent; }
    void setGameViewComponent(ComponentHandle component) {
        m_gameViewComponent = std::move(component);
    }
    // Script events queued by the logic (onResize from layout), run by the
    // interface pass.
    std::vector<ScriptEvent>& queuedScriptEvents() { return m_queuedScriptEvents; }

    // Server flags, keyed (id << 32) + childIndex in 64 bits.
    static std::int64_t serverFlagKey(std::int32_t id, std::int32_t childIndex);
    void setServerFlags(std::int64_t key, std::int32_t flags) { m_serverFlags[key] = flags; }
    void clearServerFlags(std::int64_t key) { m_serverFlags.erase(key); }
    void removeInterfaceFlags(std::int32_t interfaceId);
    // The server's flags for the component when it set some, else its own.
    std::int32_t getComponentFlags(const Component& component) const;
    std::size_t serverFlagCount() const { return m_serverFlags.size(); }

    ComponentHandle getDragParent(const Component& component);
    ComponentHandle getDragArea(const Component& component);
    void startDrag(const ComponentHandle& handle, std::int32_t grabX, std::int32_t grabY);
    bool isDraggingComponent() const { return static_cast<bool>(m_interfaceDrag.dragged); }
    void startScrollDrag(const ComponentHandle& handle);
    const InterfaceDrag& interfaceDrag() const { return m_interfaceDrag; }
    InterfaceDrag& interfaceDrag() { return m_interfaceDrag; }

    // --- Interface input (Client_InterfaceInput.cpp, Client_ClickProcessing.cpp) ---

    // A queue runs at most this many events a cycle; the rest wait, so a
    // script that queues itself again cannot hold the cycle.
    static constexpr std::size_t MaxQueuedEventsPerCycle = 1000;
    static constexpr std::int32_t DropPacket = 53;
    // The interface steps of the logged-in cycle, from the hover reset to
    // the tooltip counter.
    void runInterfaceSteps();
    void handleInterfaceInput(std::int32_t interfaceId, std::int32_t clipX1, std::int32_t clipY1,
                              std::int32_t clipX2, std::int32_t clipY2, std::int32_t offsetX,
                              std::int32_t offsetY);
    InterfaceInputState& interfaceInput() { return m_interfaceInput; }
    std::vector<ScriptEvent>& scriptEventQueue() { return m_componentEventQueue; }
    std::vector<ScriptEvent>& timerEventQueue() { return m_timerEventQueue; }
    std::vector<ScriptEvent>& releaseEventQueue() { return m_releaseEventQueue; }
    // Runs the front of the queue, events the scripts add included, up to
    // the per-cycle limit; events of removed dynamic children are dropped.
    void runEventQueue(std::vector<ScriptEvent>& queue);
    void removeQueuedMouseEvents(bool onlyWheelEvents);
    std::vector<ComponentPointerEvent>& pointerRecords() { return m_pointerRecords; }
    void clearPointerRecords() { m_pointerRecords.clear(); }
    void endScrollDrag();
    void clearMapLoadedFlag() { m_interfaceInput.mapLoadedPending = false; }
    std::int32_t transmitCycle() const { return m_transmitCycle; }
    // Runs one listener list of every component of the interface's tree at
    // once: kinds 23, 24 (onSubChange) and 26.
    void runTreeListeners(std::int32_t interfaceId, std::int32_t kind);
    // The drag and touch-scroll steps and what a release runs.
    void processClick();
    void dragScroll();
    void runPendingDragEntry();
    bool shouldOpenMenuOnRelease();
    const std::optional<MiniMenuEntry>& pendingDragEntry() const { return m_pendingDragEntry; }
    const ComponentHandle& hoveredComponent() const { return m_interfaceInput.hoveredComponent; }
    std::int32_t tooltipDelayCounter() const { return m_tooltipCounter; }
    // The tooltip component once its delay has run; empty otherwise.
    const ComponentHandle& shownTooltip() const;
    static bool isComponentHidden(const Component& component);

    // Marks the hosts of older-format interfaces for redraw (after a
    // player variable or a skill changed: their value scripts read them).
    void invalidateOpenSubInterfaces();
    void resetInterfaceAnimations(std::int32_t interfaceId);
    // The pointer is in the window, the menu exists and is not open.
    bool isMiniMenuClosed();
    void rememberMenuEntry(std::int32_t index);
    // The press of a button with a special content type; whether it may go
    // on to the server.
    bool applyButtonContentType(std::int32_t contentType);
    void fireTreeListeners(std::int32_t rootInterface, std::int32_t kind);

    // Older-format conditions: value script n (-2 when there is none), and
    // active only when every condition holds (never without conditions).
    std::int32_t runValueScript(const Component& component, std::int32_t n);
    bool isComponentActive(const Component& component);
    // The verb of the targeting mode entered from the component.
    std::string getTargetVerb(const Component& component) const;
    // Entry k: the experience at which level k + 2 begins.
    static std::int32_t experienceForLevel(std::int32_t index);

    std::int32_t rootInterface() const { return m_rootInterface; }
    void setRootInterface(std::int32_t id) { m_rootInterface = id; }
    // --- Interface drawing (Client_InterfaceDraw.cpp) ---

    // The 2D layer of a frame in game: the root interface over the canvas.
    void drawInterfaceFrame();
    // The software rasteriser of interface models and thick lines, on the
    // toolkit's raster.
    void bindInterfaceRasteriser();
    // The components of list with this parent and their subtrees, clipped.
    void drawComponents(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                        std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::int32_t offsetX, std::int32_t offsetY,
                        std::int32_t slot);
    // A model component drawn with the world (modelInScene): through the
    // game view's scene renderer, clipped to the component's outer clip
    // (canvas pixels) and lifted by lift. Nothing while the world is not
    // drawn or has no scene renderer.
    void drawComponentModelInScene(const std::shared_ptr<const Model>& model,
                                   const Component& component, std::int32_t lift,
                                   std::int32_t clipLeft, std::int32_t clipTop,
                                   std::int32_t clipRight, std::int32_t clipBottom);
    // The interface tree as layout and drawing walk it: an interface's
    // components (loaded on first use, null when it cannot be), the
    // interface open in a component (-1 none), a live slot's root.
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id);
    std::int32_t interfaceOpenIn(std::int32_t componentId) const;
    ComponentHandle liveSlotRoot(std::int32_t slot) const;
    // Marks the component's redraw slot when it was drawn this frame.
    void invalidateComponent(const Component& component) {
        m_interfaceFrame.slots.invalidate(component);
    }
    InterfaceFrameState& interfaceFrameState() { return m_interfaceFrame; }
    // The title fire the login screen made from its assets; none draws
    // nothing.
    const std::shared_ptr<TitleFlame>& titleFlame() const;

    const ComponentHandle& pendingDialog() const { return m_pendingDialog; }
    void setPendingDialog(ComponentHandle component) { m_pendingDialog = std::move(component); }
    std::int32_t connectionCheckCountdown() const { return m_connectionCheckCountdown; }
    // The pointer in canvas pixels; -1 outside the window.
    void setPointer(std::int32_t x, std::int32_t y) {
        m_mouseX = x;
        m_mouseY = y;
    }
    std::int32_t mouseX() const { return m_mouseX; }
    std::int32_t mouseY() const { return m_mouseY; }
    std::array<std::int32_t, SkillCount>& skillLevels() { return m_skillLevels; }
    std::array<std::int32_t, SkillCount>& skillBaseLevels() { return m_skillBaseLevels; }
    std::array<std::int32_t, SkillCount>& skillExperience() { return m_skillExperience; }
    void setEnergy(std::int32_t energy) { m_energy = energy; }
    void setWeight(std::int32_t weight) { m_weight = weight; }
    std::int32_t energy() const { return m_energy; }
    std::int32_t weight() const { return m_weight; }
    // The flags client scripts set (ops 3100-3189).
    ScriptClientFlags& scriptFlags() { return m_scriptFlags; }
    void setRegionBase(std::int32_t x, std::int32_t y) {
        m_regionBaseX = x;
        m_regionBaseY = y;
    }
    // The seams of the interface parts built later: never null.
    InterfaceUpdates& interfaceUpdates() { return *m_interfaceUpdates; }
    void setInterfaceUpdates(std::unique_ptr<InterfaceUpdates> updates);
    DesignedAppearance& designedAppearance() { return *m_designedAppearance; }
    void setDesignedAppearance(std::unique_ptr<DesignedAppearance> appearance);

    // --- Login (Client_Login.cpp, Client_LoginEnd.cpp) ---

    static constexpr std::size_t MachineIdBytes = 24;
    static constexpr std::int32_t LoginPacket = 16;
    static constexpr std::int32_t ReconnectPacket = 18;
    static constexpr std::int32_t ProviderAnswerPacket = 46;
    // A lost connection is reconnected only when a frame was drawn this recently.
    static constexpr std::int64_t ReconnectFrameWindowMs = 60000;
    // The chat of the previous session is kept across this gap.
    static constexpr std::int64_t ChatKeptMs = 900000;
    static constexpr std::int64_t LoginStateTimerRefreshMs = 40000;
    // The refusal a login that ran out of time ends in ("Connection timed
    // out."): its deadline is the settings' login time limit, counted from
    // the connect to the first packet of the reply.
    static constexpr std::int32_t LoginTimedOutCode = -3;
    static constexpr const char* RsaRefusedText = "Login block could not be encrypted";

    // What the login screen holds for the login: typed fields and choices.
    struct LoginScreenInput {
        std::string loginName;  // UTF-8
        std::string password;   // UTF-8; never logged
        std::int32_t authenticatorCode = 0;
        bool trustDevice = false;
        bool rememberName = false;
        bool dateOfBirthEntered = false;
        std::int32_t dateOfBirth = 0;       // days since 1970-01-01 minus 11,745
        bool dateOfBirthRequested = false;  // reply 61
    };
    // The account fields a successful login copies.
    struct AccountFields {
        std::int32_t rightsLevel = 0;
        bool accountFlag = false;
        std::int32_t localPlayerIndex = -1;
        std::int32_t accountType = 0;
        std::uint64_t userId = ~std::uint64_t{0};
        std::uint64_t accountId = 0;
    };

    // One step of the login, in game states 20, 40 and 50.
    void updateLogin();
    // The refusal path: lines, login-screen state and game state for code.
    void onLoginFailed(std::int32_t code);
    // The key under which the platform keeps a sign-in item for the client;
    // refused credentials (reply 3) have the platform forget it.
    static constexpr const char* CredentialStorageKey = "signin";
    void forgetStoredSignIn();
    // Sets and returns the authenticator kind of the next login block.
    std::int32_t chooseAuthenticatorKind(bool codeEntered);
    void onLoginCompleted();
    void onReconnected();
    // Ends the session: back to the title screen with the world cleared.
    void disconnect();
    // The server's logout packet (kind 1 or 2 shows why).
    void onLogout(std::int32_t kind);
    // The reader ended in game: reconnect, or disconnect when no frame was
    // drawn for a minute or the idle logout runs.
    void onConnectionLost();
    // The 24 bytes of the machine identifier the login block carries.
    void writeMachineIdentifier(Buffer& out);
    // Server packet 52: the 24 bytes at offset become the identifier, also
    // in the identifier file. False when the packet holds fewer.
    bool storeMachineIdentifier(const Buffer& packet, std::uint64_t offset);
    // Logged in: the next server packet, false when none is ready (the
    // logged-in cycle reads through here).
    bool receiveServerPacket(InboundPacket& packet);

    // Main thread, at start: the record the login block reports.
    void collectMachineInfo(std::string glRenderer, std::string glVersion);
    const MachineInfo& machineInfo() const { return m_machineInfo; }
    MachineInfo& machineInfo() { return m_machineInfo; }

    LoginScreenInput& loginInput() { return m_loginInput; }
    // Null until the configuration was applied (or a test gave one).
    LoginCredentials* loginCredentials() const { return m_loginCredentials.get(); }
    void setLoginCredentials(std::unique_ptr<LoginCredentials> credentials);
    // The title and login screen's record (Client_LoginScreen.cpp).
    LoginScreen& loginScreen() { return *m_loginScreen; }
    const std::array<std::string, 3>& loginMessage() const;
    void setLoginMessage(std::string line1, std::string line2, std::string line3);
    std::int32_t loginScreenState() const;
    void setLoginScreenState(std::int32_t state);
    std::int32_t troubleHintLevel() const;
    std::int32_t retryCountdown() const { return m_retryCountdown; }
    void setRetryCountdown(std::int32_t ticks) { m_retryCountdown = ticks; }
    std::int32_t authenticatorKind() const { return m_authenticatorKind; }
    const std::array<std::uint32_t, 4>& savedSeeds() const { return m_savedSeeds; }
    const AccountFields& account() const { return m_account; }
    void setAccountFields(const AccountFields& fields) { m_account = fields; }
    const LoginRequest* pendingLoginRequest() const { return m_pendingRequest.get(); }
    std::int32_t idleLogoutCountdown() const { return m_idleLogoutCountdown; }
    void setIdleLogoutCountdown(std::int32_t ticks) { m_idleLogoutCountdown = ticks; }
    // The monotonic time of the last frame drawn.
    std::int64_t lastFrameMs() const { return m_lastFrameMs; }
    void setLastFrameMs(std::int64_t ms) { m_lastFrameMs = ms; }
    std::int64_t lastDisconnectMs() const { return m_lastDisconnectMs; }
    void setLastDisconnectMs(std::int64_t ms) { m_lastDisconnectMs = ms; }
    void setStateTimerMs(std::int64_t ms) { m_stateTimerMs = ms; }
    void setClearChatFlag(bool clear) { m_clearChatFlag = clear; }

    // --- Client scripts (Client_Scripts.cpp) ---

    static constexpr std::int32_t ScriptArchive = 12;
    Archive* getScriptArchive() const { return archive(ScriptArchive); }
    // The one interpreter, reading the scripts archive of the moment.
    ScriptVM& scriptVM();
    ScriptLoader& scriptLoader();
    void runScriptEvent(const ScriptEvent& event);
    bool runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category);
    void runInterfaceOnLoadScripts(std::int32_t interfaceId);
    // After player variable id changed (a packet, a script or the menu):
    // the open interfaces redraw, the area sounds refresh, and the
    // variable's client code moves the setting it carries
    // (Client_Services.cpp).
    void applyVarpClientCode(std::int32_t id);
    // The server variables by id (int or text values).
    std::unordered_map<std::int32_t, mrth::ScriptValue>& serverVars() { return m_serverVars; }

    // --- Client services (Client_Services.cpp) ---

    static constexpr std::size_t MaxItemSearchResults = 250;
    static constexpr std::uint64_t LogsKept = 5;
    static constexpr std::int32_t FontArchive = 13;
    static constexpr std::int32_t StandardFontKind = 1;

    // The clipboard, the frame sets' readiness and haptics; recording fakes
    // in tests. Never null.
    ClientServices& clientServices() { return *m_clientServices; }
    void setClientServices(std::unique_ptr<ClientServices> services);

    // Makes the product data folder's "logs" folder; when it holds five or
    // more entries the oldest takes this start's name (its time stamp +
    // ".txt") inside it. Main thread, at start.
    void createLogFolder();
    // The same on any folder: false when the folder cannot be made.
    static bool recycleLogFolder(const FilePath& folder, const std::string& name);

    // Items whose name holds text (ASCII case folded), optionally only the
    // tradeable ones, template items left out; sorted by name. More than
    // 250 matches: count -1 and no results.
    void searchItemNames(std::string text, bool tradeableOnly);
    const std::vector<std::uint16_t>& itemSearchResults() const { return m_itemSearchResults; }
    std::int32_t itemSearchCount() const { return m_itemSearchCount; }
    std::int32_t itemSearchCursor() const { return m_itemSearchCursor; }
    void setItemSearchCursor(std::int32_t cursor) { m_itemSearchCursor = cursor; }
    // The result at the cursor, advancing it; -1 when none is left.
    std::int32_t nextItemSearchResult() {
        if (m_itemSearchCursor < 0 ||
            static_cast<std::size_t>(m_itemSearchCursor) >= m_itemSearchResults.size())
            return -1;
        return m_itemSearchResults[static_cast<std::size_t>(m_itemSearchCursor++)];
    }
    // Player option 1, 4, 6 or 7 for the first other active player named
    // name; "Unable to find " + name in the chat when there is none.
    void playerOptionByName(std::int32_t option, const std::string& name);
    // The text without a leading rank icon tag.
    static std::string stripRankIcon(const std::string& text);
    // The chat, one line per message, on the clipboard.
    void copyChatToClipboard();

    // The social lists' change marks and cached answers.
    void onFriendListChanged();
    void onIgnoreListChanged();
    void markSocialListUpdated();
    void markFriendChannelUpdated();
    void markClanUpdated();
    void clearPlayerFriendChannelFlags();
    void clearPlayerClanFlags();
    // The stamps and flags live with the server values, where the social
    // packets set them through these marks.
    std::int32_t friendListStamp() const;
    std::int32_t friendChannelStamp() const;
    std::int32_t clanStamp() const;
    // Raised by the marks; the logged-in cycle lowers them.
    bool friendChannelChanged() const;
    bool clanChanged() const;
    void setInterfaceCycle(std::int32_t cycle) {
        m_interfaceCycle = cycle;
        m_transmitCycle = cycle;
    }
    std::int32_t interfaceCycle() const { return m_interfaceCycle; }

    // The metrics of font id from the font archive, kept once read; the
    // standard font while its file is still coming (nothing is kept then).
    std::shared_ptr<const Font> getFont(std::int32_t id);
    // The archive getFont reads: archive 13 unless one is given (null: back
    // to it); not owned.
    void useFontArchive(Archive* fonts) { m_fontArchive = fonts; }
    std::shared_ptr<const Font> standardFont();
    void setStandardFont(std::int32_t kind, std::shared_ptr<const Font> font);
    // Kinds 4..6 are raised to the HapticFeedbackStrength preference + 4.
    void requestHapticFeedback(std::int32_t kind);

    // The walk destination flag on the current plane.
    Coord getMinimapFlagCoord() const;
    // The next in-game tick renders the minimap again.
    void clearMinimapFlag();

    // The frame set of the sequence's first frame, when it is still
    // downloading, joins the pending list; the cycle drops those that came.
    void queuePendingFrameSet(std::int32_t sequenceId);
    void dropReadyFrameSets();
    const std::vector<std::int32_t>& pendingFrameSets() const { return m_pendingFrameSets; }

    // World-list order: the current world first when asked, else by id.
    bool compareWorldsCurrentFirst(bool currentFirst, std::int32_t worldA,
                                   std::int32_t worldB) const;
    void setCameraAngles(std::int32_t pitch, std::int32_t yaw);
    std::int32_t cameraPitchRate() const;
    // Every active player but the local and the followed one (drawn apart).
    void addPlayersToScene();

    // Settings carried by player variables.
    bool oneButtonMode() const { return m_oneButtonMode; }
    // Also set by scripts (op 7463): a left click opens the menu.
    void setOneButtonMode(bool on) { m_oneButtonMode = on; }
    std::int32_t entityOverlayMode() const { return m_entityOverlayMode; }
    std::int32_t componentMenuMode() const { return m_componentMenuMode; }
    // --- Interface, value and social packets (Client_ValuePackets.cpp,
    //     Client_ChatPackets.cpp, Client_ComponentPackets.cpp) ---

    // The types of these packets; false when the type is not one of them.
    bool handleValuePacket(std::int32_t type, Buffer& body, bool& more);
    ClientInventory& inventories() { return *m_inventories; }
    ServerValueState& serverValues() { return *m_serverValueState; }
    const ServerValueState& serverValues() const { return *m_serverValueState; }
    // Null until the first typed-variable packet.
    const TypedVarStore* typedVars() const { return m_typedVars.get(); }
    // Where the typed-variable definitions are read (the loading sets it).
    void setTypedVarDefinitions(std::unique_ptr<TypedVarDefinitions> definitions);
    // The seam of the social code; never null.
    SocialServices& socialServices() { return *m_socialServices; }
    void setSocialServices(std::unique_ptr<SocialServices> services);
    // The friend system, the friend channel, the clan and trading-post
    // objects the packets fill and the script ops read.
    SocialModels& socialModels() { return m_socialModels; }
    const SocialModels& socialModels() const { return m_socialModels; }
    FriendSystem& friendSystem() const { return *m_socialModels.friendSystem; }
    // Null while the player is in no friend channel.
    FriendChannel* friendChannel() const { return m_socialModels.friendChannel.get(); }
    // The logged-in cycle count the change stamps take.
    std::int32_t loggedInCycle() const { return m_interfaceCycle; }
    // Start of a logged-in cycle, before its packets: the typed values whose
    // definitions arrived.
    void beginLoggedInCycle();
    // The base level of an experience: 1 plus the thresholds it reaches.
    static std::int32_t baseLevelForExperience(std::int32_t experience);
    bool handleChatPacket(std::int32_t type, Buffer& body, bool& more);
    bool handleComponentPacket(std::int32_t type, Buffer& body, bool& more);
    void readRunScript(Buffer& body);
    void readTypedValue(Buffer& body);
    void storeTypedValue(std::int32_t id, const TypedValue& value);
    // A Huffman text of a chat packet; false when there is no codec, or
    // (the body refused) when the text is cut short.
    bool readChatText(Buffer& body, std::string& text);
    // The clan-slot rule: 0..3 address the list, anything else the separate slot.
    static std::int32_t clanSlot(std::int32_t slotByte);
    // Server-set flag entries kept at most (one per child index).
    static constexpr std::int64_t MaxServerFlagEntries = 1 << 20;
    void setServerFlagRange(std::int32_t componentId, std::int32_t first, std::int32_t last,
                            std::int32_t flags);
    void setRootInterfaceFromServer(std::int32_t interfaceId);
    void setComponentModel(std::int32_t componentId, std::int32_t kind, std::int32_t model);
    void readComponentObject(Buffer& body);
    // The hash of the local player's appearance; -1 without a player or an
    // appearance.
    std::int32_t localAppearanceHash() const;

    // --- PreferenceHost (Client_Preferences.cpp) ---

    void applyBrightness() override;
    void onMusicVolumeChanged() override;
    void requestTopmost(bool topmost) override;
    void requestFullscreen(bool fullscreen) override;
    void requestAntiAliasingLevel(std::int32_t level) override;
    bool pendingFullscreen(bool& fullscreen) const override;
    bool isFullscreen() const override;
    bool hasSoftwareRenderContext() const override { return hasRenderContext(); }
    // UIQuality into the canvas viewport (Client_Window.cpp).
    void applyUiQuality() override;
    void setFrameRateLimits(std::int32_t focused, std::int32_t unfocused) override;
    bool isTitleScreenActive() const override;
    bool hasMusicPlayer() const override;
    void setMusicVolume(std::int32_t volume) override;
    bool hasScene() const override { return m_scene != nullptr; }
    // DrawDistance into the scene (Client_View.cpp).
    void applyDrawDistance() override;
    bool hasMiniMenu() const override;
    void setMenuStyle(std::int32_t style) override;

    // --- input::GestureClient (Client_Input.cpp) ---

    input::GestureClientFields& gestureFields() override { return m_gestureFields; }
    const CanvasViewport& canvasViewport() const override;
    // What the last input walk found under the pointer.
    std::int32_t hoveredContentType() const override {
        return m_interfaceInput.pointerContentType;
    }
    std::int32_t longPressTimeMs() override;
    // Ctrl+C at rights 2 or more: the chat goes on the clipboard.
    void copyToClipboard() override { copyChatToClipboard(); }

    // Base-10 reading of a start or web parameter: optional spaces and sign,
    // then digits as far as they go (none gives 0); saturates at 32 bits.
    static std::int32_t readDecimal(std::string_view text);

private:
    // What selecting a world changes here (Client_WorldList.cpp).
    class WorldSelect;
    // What the login screen asks of the client, and the title services
    // the game states call (Client_LoginScreen.cpp).
    class LoginHost;
    class TitleScreen;
    void createLoginScreen();
    // Audio (Client_Audio.cpp): the player factory of the constructor,
    // stage 45's audio tree (the player's task starts once the music
    // player has its synthesiser), and the player's stop at the loop's end.
    static void installPcmPlayerFactory();
    void createAudioTree();
    void startPcmPlayerTask();
    void stopPcmPlayer();
    void installTitleScreen();
    // The console's listener, if it has one, first in the input queue.
    void attachConsoleListener();
    void installWorldMapServices();
    // What the minimap reads of the client (Client_Minimap.cpp).
    class MinimapAccess;
    void createMinimap();
    class WorldMapAccess;
    void makeWorldMap();
    void createHighlightStore();

    struct SidePanelEvent {
        std::int32_t kind = 0;  // 1 open, 2 close
        std::uint64_t value = 0;
    };

    void applyStartup(std::string_view contentModeName);
    void completeWebConfig();
    std::int32_t takeWebConfig();
    // State 1000 with the text to show and one log line of the cause.
    void failWebConfig(const char* text, const char* cause);
    void sendPendingCrashReport();
    void applyGameParam(const std::string& value);
    // A new friend system with the client's name kind.
    void makeFriendSystem();
    void tickState();
    void tickLoading();
    void logState(std::int32_t state) const;
    void drawState();
    void drawSuspended();
    // Whether this frame shows anything the last drawn one does not, or is
    // drawn anyway (states whose frames are not kept).
    bool frameDue();
    bool framesMayBeKept() const;
    // A frame not drawn: what a drawn frame does besides drawing, then the
    // frame handed over as unchanged.
    void keepFrame();
    // After a drawn frame: what it was drawn from that is compared, and
    // what it asks for to be drawn again; pendingBefore is
    // Archive::PendingAnswers as the frame began.
    void noteDrawnFrame(std::uint64_t pendingBefore);
    // The area sounds for where the player stands, with the cycles since
    // the last update; every frame, drawn or not.
    void updateFrameAreaSounds();
    // The frame being drawn, all 0 (transparent black).
    void clearFrame();
    // The published layout into the context.
    void applyLayout(SoftwareRenderContext& context) const;
    void drawLoadingRegion();
    void applySidePanelEvents();
    void resetCameraLookTarget() { m_cameraLookTarget.fill(0); }
    bool windowMayGrow(const GpuFrameRecord* record) const;
    std::uint64_t nowMs() const;
    // The global client and the logic thread's id (Client.cpp).
    static void publishInstance(Client* client);
    static void withdrawInstance(Client* client);
    static void recordLogicThread();
    void applyWebParam(std::int32_t id, const std::string& value);
    ArchiveProvider* loadingProvider() const;
    // Text font 0 and the frame's toolkit become the overlay font.
    void useLoadedTextFont();
    void loadingStageFetch();
    void loadingStageConfig();
    void loadingStageSprites();
    // The icon table of the "img=" tag from the sprite archive (stage 80);
    // true once it is settled: loaded, or known absent (logged).
    bool loadRankIcons(Archive& sprites);
    void loadingStageInterfaces();
    void loadingStageWorldMap();
    void loadingStageWorldList();
    void createPreloadSources();
    // Login steps (Client_Login.cpp).
    void handleLoginOutcome(std::unique_ptr<LoginRequest> request);
    // While a login waits on the server: past its deadline it is given up
    // (logged), as a login the server did not answer in time. True then.
    bool giveUpLateLogin(ServerConnection& connection);
    bool beginLoginBlock(LoginRequest& request);
    void completeLogin(LoginRequest& request);
    void checkProviderAfterRefusal();
    // What a new session or the end of one releases (Client_Session.cpp):
    // the last session's state in the order a login empties it; the player
    // slots with the local player (their attachments freed, no trigger);
    // the NPC slots and lists; the menu's and minimap's session values;
    // the projectiles, spot animations, ground items and waiting location
    // changes; every defined player variable, in both tables.
    void resetPreviousSession();
    void releasePlayers();
    void releaseNpcs();
    void resetSessionMenuAndMinimap();
    void releaseWorldObjects();
    void resetPlayerVariables();
    // The highlight files of the user the login named, in an emptied store.
    void loadUserHighlights();
    // Every pending item preview handed over and released.
    void flushItemPreviews();
    void takeLocationForm(const ZoneUpdate& update, std::int32_t plane);
    void launchProjectile(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          std::int32_t id, std::int32_t startHeight, std::int32_t endHeight,
                          std::int32_t startOffset, std::int32_t endOffset, std::int32_t slope,
                          std::int32_t startDistance, std::int32_t target);
    void addTileSpotAnimation(std::int32_t x, std::int32_t y, std::int32_t id, std::int32_t height,
                              std::int32_t delay);
    void animateLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                         std::int32_t shape, std::int32_t rotation, std::int32_t sequence);

    ErrorReporter& m_reporter;

    // The shell's side.
    std::atomic<std::uint64_t> m_tickCount{0};
    std::atomic<std::uint64_t> m_drawCount{0};
    FrameChanges m_frameChanges;
    // The counters the frame changes follow, as the last drawn frame saw them.
    struct FollowedChanges {
        std::uint64_t scriptRuns = 0;
        std::uint64_t redrawMarks = 0;
        std::uint64_t viewport = 0;
        std::uint64_t scene = 0;
        const Scene* sceneObject = nullptr;
        std::uint64_t timerRuns = 0;
        std::uint64_t menu = 0;
    };
    FollowedChanges m_followedChanges;
    // The camera the last drawn frame was placed from.
    CameraState m_drawnCamera;
    bool m_drawnCameraKnown = false;
    // The world map as the last drawn frame showed it, if it did.
    WorldMap::DrawnState m_drawnWorldMap;
    bool m_worldMapDrawn = false;
    SteamBridgeSlot* m_steamSlot = nullptr;
    SteamBridgeSlot m_noSteam;
    std::shared_ptr<AppContext> m_appContext;
    std::unique_ptr<WindowPlacementHandOver> m_placementHandOver;
    const MainSurfaceState* m_surfaceState = nullptr;
    std::function<GpuFrameRecord*()> m_frameRecordSource;
    std::function<void(std::int32_t, std::int32_t)> m_frameRateSink;
    FramePresenter* m_framePresenter = nullptr;
    // Made on first use, also from const accessors.
    mutable std::unique_ptr<SoftwareRenderContext> m_renderContext;
    std::int32_t m_titleLeft = 0;
    std::int32_t m_framePacing = 0;
    float m_uiZoom = 1.0f;
    // What the layout step published: the view, the display area fitted
    // into it and where that starts.
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    std::int32_t m_displayedWidth = 0;
    std::int32_t m_displayedHeight = 0;
    std::int32_t m_horizontalOffset = 0;
    mrth::TextFont* m_textFont = nullptr;
    // The overlay font made from text font 0 once the fonts have loaded.
    std::unique_ptr<mrth::TextFont> m_loadedTextFont;

    // Input: the queue the adapters fill on the main thread, replayed to
    // the gesture handler on the logic thread.
    input::InputEventQueue m_inputQueue;
    input::ClientKeyboardListener m_keyboardListener;
    input::ClientMouseListener m_mouseListener;
    input::GestureClientFields m_gestureFields;
    input::TouchGestureHandler m_gestureHandler{*this};
    std::atomic<bool> m_inputResetRequested{false};
    bool m_inputAttached = false;
    std::int32_t m_wheelSteps = 0;
    std::int32_t m_inputCounters[2] = {0, 0};
    std::int64_t m_lastActivityMs = 0;

    // Game state and timing.
    std::int32_t m_gameState = GameStateOpenArchives;  // init moves to 0
    std::int32_t m_cycleCount = 0;
    bool m_renderSuspended = false;
    std::int64_t m_stateTimerMs = 0;
    bool m_hardError = false;
    float m_tickFraction = 0.0f;
    std::int32_t m_loadingPhase = 0;
    std::int32_t m_phase1Remaining = 0;
    std::int32_t m_phase1Maximum = 1;
    std::int32_t m_phase2Remaining = 0;
    std::int32_t m_phase2Maximum = 1;
    LoginTimingReport m_loginTiming;
    TimerScheduler m_timers;
    ScreenshotQueue m_screenshots;
    std::shared_ptr<FolderPick> m_folderPick;
    std::function<std::shared_ptr<FolderPick>()> m_folderPickerStart;
    float m_aspectRatioLimit = 1.77778f;
    std::unique_ptr<ConsoleServices> m_console;
    std::unique_ptr<GameStateServices> m_stateServices;
    std::unique_ptr<PointerEventServices> m_pointerEventServices =
        std::make_unique<ClientPointerEvents>(*this);
    // The keyboard focus of the text fields and what it reaches.
    class ClipboardSwitch final : public TextClipboard {
    public:
        void setText(const std::string& utf8) override { current().setText(utf8); }
        std::string text() override { return current().text(); }
        TextClipboard* chosen = nullptr;

    private:
        TextClipboard& current() { return chosen != nullptr ? *chosen : m_system; }
        SystemClipboard m_system;
    };
    ClipboardSwitch m_clipboard;
    ClientComponentEvents m_componentEvents{*this};
    ClientTextFieldFonts m_textFieldFonts;
    TextInputFocus m_textInputFocus{m_componentEvents, m_clipboard};
    std::vector<ScriptEvent> m_componentEventQueue;
    class PacketSink final : public ClientPacketSink {
    public:
        explicit PacketSink(Client& client) : m_client(client) {}
        bool sendClientPacket(OutboundPacket& packet) override {
            return m_client.sendClientPacket(packet);
        }

    private:
        Client& m_client;
    };
    PacketSink m_packetSink{*this};
    ClientPacketSender m_packetSender{m_packetSink};
    bool m_titleAssetsLoaded = false;
    bool m_messageBoxShown = true;
    std::string m_messageBoxText;
    std::array<bool, InterfaceRedrawRegions> m_redrawRegions{};
    std::int64_t m_crashReportCheckMs = -1;
    std::future<void> m_crashReportTask;

    std::array<std::int32_t, 3> m_cameraLookTarget{};
    std::array<std::int32_t, 6> m_overheadTextColours{0xffff00, 0xff0000, 0x00ff00,
                                                      0x00ffff, 0xff00ff, 0xffffff};
    std::int32_t m_localPlayerIndex = -1;
    std::int32_t m_followedPlayerIndex = -1;
    std::int32_t m_rootInterface = -1;
    std::int32_t m_interfaceCycle = -1;
    std::int32_t m_hoverDelay = 50;
    std::int32_t m_lastMouseSent[2] = {-1, -1};
    std::int32_t m_pendingSceneAction = -1;
    bool m_sceneCover = true;

    // Region.
    std::array<CollisionMap, PlaneCount> m_collisionMaps;
    std::unique_ptr<Scene> m_scene;

    // Start values.
    std::int32_t m_worldId = 1;
    std::int32_t m_startWorldId = 1;
    std::int32_t m_environment = EnvironmentLive;
    std::int32_t m_contentMode = 0;
    bool m_lowMemory = false;
    bool m_members = true;
    const LanguageRecord* m_language;
    std::int32_t m_gameVariantIndex = OwnGame;
    std::int32_t m_worldFlags = 0;
    std::string m_gameServerAddress = DefaultGameServerAddress;
    bool m_gameAddressGiven = false;
    std::string m_configUrl;
    std::int32_t m_frameWidth = DefaultFrameWidth;
    std::int32_t m_frameHeight = DefaultFrameHeight;
    std::string m_worldListUrl;
    WorldList m_worldList;
    bool m_followerFirst = false;
    std::string m_sessionText;
    std::int32_t m_websiteNumber = 0;
    WindowParams m_windowDescription;

    // Web configuration.
    std::unique_ptr<WebConfigLoader> m_webConfigLoader;
    // Why the last fetch gave no configuration, for the log.
    std::string m_webConfigFailure;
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
    std::string m_clientVersionText = UnknownBuildText;
    std::string m_buildBranch = UnknownBuildText;
    std::string m_buildCommit = UnknownBuildText;
    std::string m_contentFolder = UnknownBuildText;
    std::int32_t m_otherGameFlag = 0;
    std::string m_signInSetting;
    std::string m_platformSignInSetting;
    std::string m_secondSignInSetting;
    std::string m_thirdSignInSetting;
    std::int32_t m_termsVersionRequired = 0;
    std::int32_t m_clientKind = -1;

    // Login.
    MachineInfo m_machineInfo;
    LoginScreenInput m_loginInput;
    std::unique_ptr<LoginCredentials> m_loginCredentials;
    // The platform services' sign-in steps, installed from init to shutdown.
    std::unique_ptr<SignInServices> m_signInSteps;
    std::unique_ptr<ScopedSignInSteps> m_signInInstall;
    std::unique_ptr<LoginRequest> m_pendingRequest;
    std::unique_ptr<LoginScreenHost> m_loginHost;
    std::unique_ptr<LoginScreen> m_loginScreen;
    // The title's world-select screen and the host it selects through.
    std::unique_ptr<WorldSelectHost> m_worldSelectHost;
    std::unique_ptr<TitleWorldSelect> m_worldSelect;
    std::int32_t m_retryCountdown = 0;
    // When the login attempt under way must have ended (monotonic ms; 0:
    // none). Set as its first step goes to the server, kept through the
    // block, session data and proof of work.
    std::uint64_t m_loginDeadlineMs = 0;
    std::int32_t m_authenticatorKind = 0;
    std::array<std::uint32_t, 4> m_savedSeeds{};
    AccountFields m_account;
    std::int32_t m_idleLogoutCountdown = 0;
    std::int64_t m_lastFrameMs = 0;
    std::int64_t m_lastDisconnectMs = 0;
    bool m_clearChatFlag = false;
    std::string m_previousLoginName;
    std::string m_previousSessionText;
    std::array<std::uint8_t, MachineIdBytes> m_machineId{};
    bool m_hasMachineId = false;
    std::int32_t m_regionMarker = -1;
    std::int32_t m_sessionCounters[3] = {0, 0, 0};

    // Preferences and cache.
    ClientPreferences::Options m_preferenceOptions;
    std::unique_ptr<ClientPreferences> m_clientPreferences;
    std::unique_ptr<GamePreferences> m_gamePreferences;
    std::unique_ptr<TotpTrustStore> m_totpTrustStore;
    std::array<std::int64_t, 2> m_gamePorts{0, 0};
    DornNetworkFactory m_cacheNetworkFactory;
    std::unique_ptr<DornClient> m_dornClient;
    std::unique_ptr<ServerConnection> m_connection;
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
    bool m_rankIconsSettled = false;    // the "img=" icons loaded or known absent, once
    std::unique_ptr<PersistentClientVars> m_persistentClientVars;
    LootTrackerDb m_lootTracker;
    std::unique_ptr<PriceDatabase> m_priceDatabase;
    ClientHiscoreLookup m_hiscoreLookup{m_packetSender,
                                        [this] { return buildWebsiteUrl("secure", true); }};
    std::unique_ptr<DbTableIndexCache> m_dbTableIndexCache;
    std::unique_ptr<HuffmanCodec> m_huffmanCodec;
    std::array<std::unique_ptr<GroupPreloadSource>, PreloadSourceCount> m_preloadSources;
    std::unique_ptr<LoadingSubsystems> m_loadingSubsystems;
    // Audio (Client_Audio.cpp). The player goes first: its task fills the
    // mixers.
    std::shared_ptr<PcmStreamMixer> m_rootMixer;
    std::shared_ptr<MidiSynth> m_midiSynth;
    std::shared_ptr<PcmStreamMixer> m_soundEffectMixer;
    std::unique_ptr<Resampler> m_soundEffectResampler;
    std::unique_ptr<PCMPlayer> m_pcmPlayer;
    // The one music player, the song the game asked for (-1: none) and
    // whether a jingle plays in its place.
    MusicPlayer m_musicPlayer;
    std::int32_t m_currentSongId = -1;
    bool m_jinglePlaying = false;
    // What the effects and area sounds play through now.
    SoundEffectQueue::Playback soundPlayback();
    SoundEffectQueue m_soundEffectQueue;
    AreaSoundList m_areaSounds;
    // In-game ticks since the area sounds' last frame.
    std::int32_t m_areaSoundTicks = 0;

    // Interfaces.
    SlotTable m_slotTable;
    TileSlotGrid m_tileSlotGrid{m_slotTable};
    std::unordered_map<std::int32_t, SubInterface> m_openSubInterfaces;
    std::unordered_map<std::int64_t, std::int32_t> m_serverFlags;
    ComponentHandle m_pendingDialog;
    InterfaceFrameState m_interfaceFrame;
    std::shared_ptr<SoftwareRasteriser3D> m_interfaceRasteriser;
    std::shared_ptr<SoftwareSceneRenderer> m_interfaceSceneRenderer;
    InterfaceDrag m_interfaceDrag;
    std::unique_ptr<InterfaceUpdates> m_interfaceUpdates;
    class MenuHost;
    std::unique_ptr<MiniMenuHost> m_menuHost;
    class InputHost;
    std::unique_ptr<InterfaceInputHost> m_inputHost;
    InterfaceInputState m_interfaceInput;
    std::vector<ScriptEvent> m_timerEventQueue;
    std::vector<ScriptEvent> m_releaseEventQueue;
    std::vector<ComponentPointerEvent> m_pointerRecords;
    std::int32_t m_transmitCycle = -1;
    bool m_eventCapLogged = false;
    std::optional<MiniMenuEntry> m_pendingDragEntry;
    ComponentHandle m_lastTooltipComponent;
    std::int32_t m_tooltipCounter = 0;
    static constexpr std::int32_t EnterTargetOpcode = 25;
    struct PendingWalk {
        std::int32_t opcode = 0;
        std::int32_t value = -1;
        std::int32_t x = 0;
        std::int32_t y = 0;
        // The chosen row's texts, for the click cross once the walk is sent.
        std::string option;
        std::string targetText;
    };
    // The option text of the menu row being executed, for a walk it queues.
    std::string m_menuActionOption;
    // The kind-0 click cross of a walk sent or a tile script run.
    void showWalkCross(const PendingWalk& walk);
    PendingWalk m_pendingWalk;
    std::int32_t m_followerNpcIndex = -1;
    void addLocationEntries(std::uint64_t tag, std::int32_t x, std::int32_t y);
    void addGroundItemEntries(std::int32_t x, std::int32_t y);
    // Entries of the other actors standing on the same tile centre first.
    void addSameTileEntries(const Actor* self, std::int32_t x, std::int32_t y);
    void runMenuOpcode(std::int32_t param1, std::int32_t param2, std::int32_t opcode,
                       std::int32_t identifier, const MiniMenuTarget& target,
                       const ComponentHandle& component);
    void enterTargetModeFrom(std::int32_t childIndex, std::int32_t componentId,
                             const MiniMenuTarget& target, const ComponentHandle& component);
    void applyButtonVarp(const Component& component, bool toggle);
    std::shared_ptr<GroundItem> groundItemOfTarget(const MiniMenuTarget& target);
    void setActiveGroundItemOf(const MiniMenuTarget& target);
    void runCustomEntry(std::int32_t opcode, std::int32_t scriptId, std::int32_t identifier,
                        const MiniMenuTarget& target);
    ComponentHandle m_gameViewComponent;
    std::vector<ScriptEvent> m_queuedScriptEvents;
    // The layout walk under way: its depth and the interfaces and slots on
    // its descent (empty between walks).
    struct LayoutWalk {
        std::int32_t depth = 0;
        std::vector<std::int32_t> interfaces;
        std::vector<std::int32_t> slots;
    };
    LayoutWalk m_layoutWalk;
    std::unique_ptr<DesignedAppearance> m_designedAppearance;
    std::unordered_map<std::int32_t, mrth::ScriptValue> m_serverVars;
    std::unique_ptr<ClientInventory> m_inventories;
    std::unique_ptr<ServerValueState> m_serverValueState;
    std::unique_ptr<TypedVarStore> m_typedVars;
    std::unique_ptr<TypedVarDefinitions> m_typedVarDefinitions;
    std::unique_ptr<SocialServices> m_socialServices;
    // Outlives the friend system and channel of the models, which call it.
    std::unique_ptr<ClientSocialListHost> m_socialListHost;
    SocialModels m_socialModels;
    std::unique_ptr<ScriptLoader> m_scriptLoader;
    std::unique_ptr<ClientScriptHost> m_scriptHost;
    std::unique_ptr<ScriptVM> m_scriptVM;
    std::int32_t m_connectionCheckCountdown = 0;
    std::int32_t m_mouseX = -1;
    std::int32_t m_mouseY = -1;
    std::array<std::int32_t, SkillCount> m_skillLevels{};
    std::array<std::int32_t, SkillCount> m_skillBaseLevels{};
    std::array<std::int32_t, SkillCount> m_skillExperience{};
    std::int32_t m_energy = 0;
    ScriptClientFlags m_scriptFlags;
    std::int32_t m_weight = 0;
    RegionState m_region;
    std::int32_t m_regionLocationCount = 0;
    bool regionConnectionReady() const;
    // The session the region is loaded for has ended, though the packets
    // framed before its end may still wait (they are read in state 30).
    bool regionSessionLost() const;
    struct RegionGroupRequests {
        std::int32_t pending = 0;
        // The first group that cannot be unpacked ("l50_50"); empty when none.
        std::string failedName;
    };
    RegionGroupRequests requestRegionGroups();
    // Logs why and ends the session as a server logout does.
    void abandonRegionLoad(const std::string& reason);
    std::uint64_t m_regionLoadDeadlineMs = 0;
    std::pair<std::int32_t, std::int32_t> squareLocalOrigin(std::size_t slot) const;
    void buildRegion();
    void buildInstancedTerrainAndLocations(std::vector<LocRef>& placed);
    void prioritiseRegionRing();
    // Seams of the ground items and location changes.
    void shiftWorldChangeLists(std::int32_t dx, std::int32_t dy);
    void rebuildWorldChangeLists();
    std::int32_t m_regionBaseX = 0;
    std::int32_t m_regionBaseY = 0;

    // Canvas and window.
    std::int32_t m_windowWidth = 0;
    std::int32_t m_windowHeight = 0;
    std::int32_t m_contentWidth = DefaultFrameWidth;
    std::int32_t m_contentHeight = DefaultFrameHeight;
    Rect m_viewport;
    bool m_frameResized = false;
    bool m_rendererResizePending = false;
    bool m_frameLayoutChanged = false;
    bool m_frameSizeDirty = false;
    bool m_resizable = false;
    std::uint64_t m_resizeDeadlineMs = 0;
    bool m_resizePendingFlag = false;
    std::vector<SidePanel> m_sidePanels;
    std::vector<SidePanelEvent> m_sidePanelEvents;

    // Entities.
    void readPlayerPasses(Buffer& packet);
    std::int32_t readSkipCount(Buffer& packet);
    void readLocalPlayer(Buffer& packet, std::int32_t index);
    bool readExternalPlayer(Buffer& packet, std::int32_t index, bool nested);
    void readPlayerUpdateBlocks(Buffer& packet);
    // False, refusing the packet, once the update list is full.
    bool appendUpdatedPlayer(std::int32_t index);
    // A 24-bit interacting index from a packet; -1 for none or no slot.
    static std::int32_t interactingFromPacket(std::int32_t value);
    // atan2(dx, dy) in 2048ths of a turn, halves away from zero, & 2047.
    static std::int32_t directionTo(std::int32_t dx, std::int32_t dy);
    void readPlayerUpdateBlock(Buffer& packet, std::int32_t index, Player& player,
                               std::int32_t mask);
    void readPlayerChat(Buffer& packet, Player& player);
    // An appearance block into the player; the local player's name becomes
    // the crash reports' user text.
    bool decodePlayerAppearance(Player& player, Buffer& block);
    void rebuildPlayerLists();
    void readNpcMovement(Buffer& packet);
    void readNewNpcs(Buffer& packet, bool large);
    void readNpcUpdateBlocks(Buffer& packet);
    void readNpcUpdateBlock(Buffer& packet, Npc& npc, std::int32_t mask);
    void readHitsplatsAndBars(Buffer& packet, Actor& actor, bool npc);
    void runPlayerTrigger(std::int32_t trigger, std::int32_t index);
    void runNpcTrigger(std::int32_t trigger, const Npc& npc);
    void forceMoveToStart(Actor& actor);
    void forceMoveAlong(Actor& actor);
    void stepAlongPath(Actor& actor);
    void updateFacing(Actor& actor);
    void updateAnimations(Actor& actor);
    std::shared_ptr<Actor> findInteracting(std::int32_t index) const;
    template <class Visit>
    void forEachActivePlayer(Visit visit);

    std::unique_ptr<EntityServices> m_entityServices;
    std::array<std::shared_ptr<Player>, MaxPlayers> m_players;
    std::array<std::shared_ptr<Npc>, MaxNpcs> m_npcs;
    std::shared_ptr<Player> m_localPlayerHandle;
    std::int32_t m_plane = 0;
    std::int32_t m_gameBuild = 212;
    // The active NPC list, and the packet's update and removal lists; each
    // holds at most MaxNpcs entries.
    std::vector<std::int32_t> m_npcIndices;
    std::vector<std::int32_t> m_npcUpdateIndices;
    std::vector<std::int32_t> m_npcRemovalIndices;
    std::vector<std::int32_t> m_npcScratch;
    std::int32_t m_localPlayerCount = 0;
    std::array<std::int32_t, MaxPlayers> m_localPlayerIndices{};
    std::int32_t m_externalPlayerCount = 0;
    std::array<std::int32_t, MaxPlayers> m_externalPlayerIndices{};
    std::array<std::uint8_t, MaxPlayers> m_playerActivityFlags{};
    std::array<std::int32_t, MaxPlayers> m_playerRegions{};
    std::array<std::int32_t, MaxPlayers> m_playerOrientations{};
    std::array<std::int32_t, MaxPlayers> m_playerTargetIndices{};
    std::array<std::int8_t, MaxPlayers> m_playerMoveSpeeds{};
    std::int32_t m_updatedPlayerCount = 0;
    std::array<std::int32_t, MaxPlayers> m_updatedPlayerIndices{};
    std::array<std::shared_ptr<Buffer>, MaxPlayers> m_cachedAppearances;
    std::vector<std::int32_t> m_addedPlayers;
    std::vector<std::int32_t> m_movedPlayers;
    // A packet is refused once a record breaks a rule the stream cannot.
    bool m_entityPacketRefused = false;
    std::array<std::int32_t, RouteBufferLength> m_routeBufferX{};
    std::array<std::int32_t, RouteBufferLength> m_routeBufferY{};
    ChatHistory m_chatHistory;
    std::int32_t m_chatStamp = NoChangeStamp;

    // Client services.
    std::unique_ptr<ClientServices> m_clientServices;
    std::vector<std::uint16_t> m_itemSearchResults;
    std::int32_t m_itemSearchCount = 0;
    std::int32_t m_itemSearchCursor = 0;
    // The searchable definitions' names, lowered: decoding every definition
    // per search is what a search costs otherwise. Kept for one definition
    // generation (archive and members flag) and count.
    struct ItemNameEntry {
        std::string lowered;
        std::string name;
        std::int32_t id = -1;
        bool tradeable = false;
    };
    std::vector<ItemNameEntry> m_itemNameIndex;
    std::uint64_t m_itemNameIndexGeneration = 0;
    std::int32_t m_itemNameIndexCount = -1;
    std::vector<std::int32_t> m_pendingFrameSets;
    std::vector<std::int32_t> m_skeletalRetryIds;
    std::unordered_map<std::int32_t, std::shared_ptr<const Font>> m_fontCache;
    std::unordered_map<std::int32_t, std::shared_ptr<const Font>> m_standardFonts;
    Archive* m_fontArchive = nullptr;
    bool m_oneButtonMode = false;
    std::int32_t m_entityOverlayMode = 0;
    std::int32_t m_componentMenuMode = 0;

    void sendMouseSamples();
    void sendClickPackets();
    void sendKeysPacket();
    void sendCameraPacket();
    void sendIdlePacket();
    bool readCameraCommand(Buffer& body, CameraCommand& command);
    bool readHintArrow(Buffer& body);
    bool readWorldTransfer(Buffer& body);
    void answerPing(Buffer& body);
    ServerPacketSource* m_packetSource = nullptr;
    ServerViewState m_serverView;
    std::vector<PendingLocationChange> m_pendingLocationChanges;
    std::unique_ptr<LocationPlacement> m_locationPlacement;
    std::unique_ptr<WorldChangeServices> m_worldChangeServices;
    // 4 x 104 x 104 lists, allocated with the client.
    std::vector<GroundItemList> m_groundItems;
    std::vector<std::shared_ptr<Projectile>> m_projectiles;
    std::vector<std::shared_ptr<SpotAnimation>> m_spotAnimations;
    std::int64_t m_lastPacketMs = -1;
    std::int32_t m_systemUpdateCountdown = 0;
    std::int32_t m_overlayClock = 0;
    std::int32_t m_sceneClock = 0;
    std::int32_t m_cameraPacketCountdown = 0;
    bool m_cameraMoved = false;
    std::int64_t m_lastClickMs = 0;
    std::int32_t m_lastSentMouseX = -1;
    std::int32_t m_lastSentMouseY = -1;
    std::int64_t m_lastKeyMs = 0;
    // The local player's tile trigger 48 last ran for (plane -1: none).
    std::int32_t m_localTilePlane = -1;
    std::int32_t m_localTileX = -1;
    std::int32_t m_localTileY = -1;
    std::unique_ptr<MinimapHost> m_minimapHost;
    std::unique_ptr<Minimap> m_minimap;
    // Declared before the store: the store, which saves, goes first.
    std::unique_ptr<ClientHighlightHost> m_highlightHost;
    std::unique_ptr<HighlightStore> m_highlightStore;
    bool m_minimapShown = true;
    const Component* m_hoveredMinimap = nullptr;
    std::unique_ptr<WorldMapHost> m_worldMapHost;
    std::unique_ptr<WorldMap> m_worldMap;
    bool m_worldMapInstantView = false;
    std::uint8_t m_loadHiddenMapElements = 0;

    // The game view.
    void addEntitiesToScene();
    // False, with stacked set to the first actor, when another actor took
    // the tile centre the actor stands on in this frame.
    bool claimTileCentre(const Actor& actor, std::int16_t kind, std::int32_t index,
                         StackedActor& stacked);
    GameViewState m_view;
    std::unique_ptr<ClientCameraWorld> m_cameraWorld;
    std::unique_ptr<ViewCamera> m_viewCamera;
    CameraView m_frameCamera;
    std::int32_t m_projectedX = -1;
    std::int32_t m_projectedY = -1;

    // Entity overlays.
    const Player* playerAt(std::int32_t index) const;
    const Npc* npcAt(std::int32_t index) const;
    void drawMarkerOverlays(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                            const OverlayView& view);
    void drawAttachedInterfaces(const Actor& actor, EntityAnchors& anchors, std::int32_t mode,
                                const OverlayView& view);
    void drawAttachedInterface(std::int32_t id, EntityAnchors& anchors, const OverlayView& view);
    void drawActorOverheads(Actor& actor, EntityAnchors& anchors, bool isPlayer,
                            std::int32_t index, const OverlayView& view);
    bool showsOverheadText(const Actor& actor, bool isPlayer) const;
    void addOverheadText(const Actor& actor, std::int32_t x, std::int32_t y);
    void drawHitsplats(Actor& actor, EntityAnchors& anchors, const OverlayView& view);
    void drawHitsplat(PixToolkit& toolkit, const HitsplatType& type, const HitsplatType* second,
                      std::int32_t amount, std::int32_t amount2, std::int32_t remaining,
                      std::int32_t baseX, std::int32_t baseY, const OverlayView& view);
    std::shared_ptr<const Font> overlayFont(std::int32_t id) const;
    std::unique_ptr<AttachedInterfaceHost> m_attachedInterfaces;
};

}  // namespace mrth::tarnwick
