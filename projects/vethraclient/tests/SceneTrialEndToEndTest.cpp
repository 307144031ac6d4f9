// The world around the player as a player meets it, in process under Xvfb:
// the local world's peers on loopback, the program started with their
// settings file and logged in to the world's game server, which puts the
// sample guard and a coin beside the player. A right click on each in the
// game view offers their entries, and choosing one sends the packet the
// server's capture reads. Then the server's run-script packet starts the
// sample attach script, which hangs components on the guard and on a tile:
// a region rebuild takes the tile's away and leaves the guard's, which goes
// with the guard.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/SampleScripts.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ErrorReporter.h"
#include "zoneupdates/SampleNeighbours.h"

// Own namespace: the trials share one unity build.
namespace mrth::scene_trial {
namespace {

using namespace std::chrono_literals;
using Ids = tarnwick::test::SampleNeighbourIds;

constexpr auto TrialPatience = 60s;
constexpr int KeepAlivePacket = 36;
constexpr int RegionLoadedPacket = 15;
constexpr int InstancedRegionPacket = 1;
constexpr int NpcFirstOptionPacket = 86;
constexpr int GroundItemThirdOptionPacket = 67;
constexpr std::int32_t InstanceCentreZone = 900;
// Pointer positions tried around a target, canvas pixels from its anchor.
constexpr std::int32_t ProbeStep = 3;
constexpr std::int32_t ProbeReach = 24;
// Menus opened for one choice: a target that moved away from the pointer is
// found again.
constexpr int MenuAttempts = 3;
// Moves of the pointer back to where the trial put it: the display's own
// pointer moves ours when a window comes or goes over it.
constexpr int PointerMoves = 5;

struct WindowPoint {
    int x = -1;
    int y = -1;
    bool operator==(const WindowPoint&) const = default;
};

// Where the guard's middle and the coin lie on the canvas, and the view's
// corner: the probes are made from it.
using Placement = std::array<std::int32_t, 6>;

struct MenuRow {
    std::string text;
    WindowPoint point;
};

// What the logic thread saw, published at each tick.
struct SceneObserved {
    std::mutex mutex;
    bool inGame = false;
    std::int32_t centreZoneX = 0;
    bool npcPresent = false;
    // Window points around the guard's middle and the coin's tile, nearest
    // first; empty while either is off the view.
    std::vector<WindowPoint> npcProbes;
    std::vector<WindowPoint> itemProbes;
    Placement placement{};
    // The pointer and the hover point. hoverPicked: the hover entries came
    // from a picking drawn at the hover point; a loaded client runs several
    // ticks to a draw, and until that draw the entries are those of the
    // point the pointer left.
    WindowPoint pointer;
    WindowPoint hover;
    bool hoverPicked = false;
    std::vector<std::int32_t> hoverKinds;  // target kinds of the entries
    bool menuOpen = false;
    // When the menu opened: the pointer, and whether its scene entries came
    // from a picking at the hover point.
    WindowPoint openedAt;
    bool openedPicked = false;
    std::vector<MenuRow> rows;  // top to bottom while open
    bool coordActive = false;
    // The attach script's slots: on the guard and on the coin's tile.
    std::int32_t npcSlot = -1;
    bool npcSlotLive = false;
    std::int32_t tileSlot = -1;
    bool tileHasAny = false;
    bool slotLiveAfterDeparture = false;
    std::int32_t watchedSlot = -1;  // the guard's slot, once seen
};

// The first window pixel of each axis whose canvas pixel reaches the
// target (each axis is mapped on its own).
class WindowMapping {
public:
    explicit WindowMapping(const tarnwick::CanvasViewport& viewport) : m_viewport(viewport) {}
    WindowPoint operator()(std::int32_t canvasX, std::int32_t canvasY) const {
        return {axis(canvasX, true), axis(canvasY, false)};
    }

private:
    int axis(std::int32_t target, bool xAxis) const {
        for (int w = 0; w < 4096; ++w) {
            std::int32_t cx = 0;
            std::int32_t cy = 0;
            m_viewport.WindowToCanvas(xAxis ? w : 0, xAxis ? 0 : w, cx, cy);
            if ((xAxis ? cx : cy) >= target) return w;
        }
        return -1;
    }
    const tarnwick::CanvasViewport& m_viewport;
};

std::vector<std::pair<std::int32_t, std::int32_t>> ProbeOffsets() {
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
    for (std::int32_t dy = -ProbeReach; dy <= ProbeReach; dy += ProbeStep)
        for (std::int32_t dx = -ProbeReach; dx <= ProbeReach; dx += ProbeStep)
            offsets.emplace_back(dx, dy);
    std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
        return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
    });
    return offsets;
}

class SceneClient final : public tarnwick::Client {
public:
    SceneClient(ErrorReporter& reporter, SceneObserved& observed)
        : Client(reporter), m_observed(observed), m_offsets(ProbeOffsets()) {}

    // Asks the logic thread to send one keep-alive: the server's cue.
    void cue() { m_cues.fetch_add(1); }

    void tick() override {
        Client::tick();
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = "Scene Player";
            loginInput().password = "scene secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "Scene Player", "scene secret");
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        const bool inGame = gameState() == GameStateInGame;
        if (inGame && m_cues.load() > 0) {
            m_cues.fetch_sub(1);
            sendLoadingKeepAlive();
        }
        const std::lock_guard lock(m_observed.mutex);
        m_observed.inGame = inGame;
        m_observed.centreZoneX = region().centreZoneX;
        const std::shared_ptr<tarnwick::Npc> npc = getNpc(Ids::NpcIndex);
        m_observed.npcPresent = npc != nullptr;
        m_observed.coordActive = scriptVM().activeCoord != -1;
        observeMenu();
        observeProbes(npc.get());
        observeAttachments(npc.get());
    }

private:
    // A canvas point in window pixels, mapped again only when it moved.
    struct Mapped {
        std::int32_t canvasX = -1;
        std::int32_t canvasY = -1;
        WindowPoint window;
    };
    static WindowPoint mapped(const WindowMapping& window, std::int32_t x, std::int32_t y,
                              Mapped& last) {
        if (x != last.canvasX || y != last.canvasY)
            last = {x, y, x < 0 || y < 0 ? WindowPoint{} : window(x, y)};
        return last.window;
    }

    void observeMenu() {
        const WindowMapping window(canvasViewport());
        const tarnwick::input::TouchGestureHandler& gestures = gestureHandler();
        const std::int32_t hoverX = gestures.hoverX();
        const std::int32_t hoverY = gestures.hoverY();
        m_observed.pointer = mapped(window, gestures.currentX(0), gestures.currentY(0), m_pointer);
        m_observed.hover = mapped(window, hoverX, hoverY, m_hover);
        // As the client judges its picking for a press (addSceneEntries).
        std::int32_t sceneX = 0;
        std::int32_t sceneY = 0;
        canvasToSceneClick(hoverX, hoverY, sceneX, sceneY);
        m_observed.hoverPicked = hoverX != -1 && tarnwick::PickedTags::getFlag() &&
                                 tarnwick::PickedTags::isMouseAt(sceneX, sceneY);
        const tarnwick::MiniMenu* const menu = miniMenu();
        const bool wasOpen = m_observed.menuOpen;
        m_observed.menuOpen = menu != nullptr && menu->isOpen();
        if (m_observed.menuOpen && !wasOpen) {
            m_observed.openedAt = m_observed.pointer;
            m_observed.openedPicked = m_observed.hoverPicked;
        }
        m_observed.hoverKinds.clear();
        m_observed.rows.clear();
        if (menu == nullptr) return;
        if (!m_observed.menuOpen) {
            for (std::int32_t i = 0; i < menu->entryCount(); ++i)
                m_observed.hoverKinds.push_back(menu->entry(i).target.kind);
            return;
        }
        for (std::int32_t i = menu->entryCount() - 1; i >= 0; --i)
            m_observed.rows.push_back(
                {menu->rowText(i),
                 window(menu->x() + menu->width() / 2, menu->rowTop(i) + menu->rowHeight() / 2)});
    }

    // No probes until they are made again.
    void dropProbes() {
        m_observed.npcProbes.clear();
        m_observed.itemProbes.clear();
        m_probeKey = {};
    }

    void observeProbes(const tarnwick::Npc* npc) {
        if (npc == nullptr || region().centreZoneX != test::SampleRegionCentreZoneX) {
            dropProbes();
            m_observed.placement = {};
            return;
        }
        const WindowMapping window(canvasViewport());
        const tarnwick::GameViewState& view = gameView();
        const tarnwick::EntityAnchors npcAnchors = getActorAnchors(*npc);
        // The coin's model need not lie over its tile's centre: aim at the
        // middle of its box.
        const std::shared_ptr<const tarnwick::ObjType> coin = tarnwick::getObjType(Ids::ItemId);
        const std::shared_ptr<const tarnwick::Model> lit =
            coin ? coin->getLitModel(Ids::ItemQuantity) : nullptr;
        if (!lit) return;
        const tarnwick::ModelBox box =
            std::const_pointer_cast<tarnwick::Model>(lit)->calculateBoundingBox(0);
        worldToScreen(plane(), Ids::ItemX * 128 + 64 + box.centreX,
                      Ids::ItemY * 128 + 64 + box.centreZ, -box.centreY);
        const std::int32_t itemX = projectedX();
        const std::int32_t itemY = projectedY();
        const Placement key{npcAnchors.middleX, npcAnchors.middleY, itemX, itemY,
                            view.viewX,         view.viewY};
        m_observed.placement = key;
        if (m_observed.menuOpen) {
            dropProbes();
            return;
        }
        // The mapping is slow to invert: only again when something moved.
        if (key == m_probeKey) return;
        dropProbes();
        m_probeKey = key;
        if (npcAnchors.middleX < 0 || itemX < 0) return;
        const auto probes = [&](std::int32_t x, std::int32_t y, std::vector<WindowPoint>& out) {
            for (const auto& [dx, dy] : m_offsets) {
                const std::int32_t cx = view.viewX + x + dx;
                const std::int32_t cy = view.viewY + y + dy;
                if (cx < view.viewX || cx >= view.viewX + view.viewWidth || cy < view.viewY ||
                    cy >= view.viewY + view.viewHeight)
                    continue;
                out.push_back(window(cx, cy));
            }
        };
        probes(npcAnchors.middleX, npcAnchors.middleY, m_observed.npcProbes);
        probes(itemX, itemY, m_observed.itemProbes);
    }

    void observeAttachments(const tarnwick::Npc* npc) {
        const tarnwick::TileSlotGrid& grid = tileSlotGrid();
        m_observed.npcSlot = npc ? npc->findAttachedSlot(test::SampleAttachNpcKey) : -1;
        if (m_observed.npcSlot >= 0) m_observed.watchedSlot = m_observed.npcSlot;
        m_observed.npcSlotLive =
            m_observed.watchedSlot >= 0 && grid.slots().isLive(m_observed.watchedSlot);
        // The coin's tile in the sample region, wherever the region now lies.
        const std::int32_t x = Ids::ItemX + test::SampleRegionBaseX - regionBaseX();
        const std::int32_t y = Ids::ItemY + test::SampleRegionBaseY - regionBaseY();
        m_observed.tileSlot =
            grid.find(test::SampleAttachTileKey, 0, x, y, tarnwick::TileSlotGrid::TileLayer);
        m_observed.tileHasAny = false;
        for (std::int32_t level = 0; level < 4; ++level)
            for (std::int32_t tx = 0; tx < 104; ++tx)
                for (std::int32_t ty = 0; ty < 104; ++ty)
                    m_observed.tileHasAny = m_observed.tileHasAny || grid.hasAny(level, tx, ty);
    }

    SceneObserved& m_observed;
    const std::vector<std::pair<std::int32_t, std::int32_t>> m_offsets;
    std::atomic<int> m_cues{0};
    bool m_loginStarted = false;
    Mapped m_pointer;
    Mapped m_hover;
    Placement m_probeKey{};
};

std::atomic<VethraClient*> s_sceneApp{nullptr};
std::atomic<SceneClient*> s_sceneClient{nullptr};
ErrorReporter* s_sceneReporter = nullptr;
SceneObserved* s_sceneObserved = nullptr;

void PostEvent(SDL_Event event) {
    test::PostWindowEvent(s_sceneApp, event);
}

// Runs the program until the watcher closes its window; its exit code.
int RunSceneProgram(test::LocalWorld& world) {
    return test::RunProgramWithSettings(
        world.SettingsFile(),
        []() -> Application* {
            auto client = std::make_unique<SceneClient>(*s_sceneReporter, *s_sceneObserved);
            s_sceneClient = client.get();
            auto* const app =
                new VethraClient(std::make_unique<RenderDeviceAdapter>(), std::move(client));
            test::TakeNoPointerGrab(*app);
            s_sceneApp = app;
            return app;
        },
        [](Application* made) {
            s_sceneApp = nullptr;
            s_sceneClient = nullptr;
            delete made;
        });
}

class SceneTrial : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        world = test::LocalWorld::Start({}, error);
        ASSERT_NE(world, nullptr) << error;
        s_sceneReporter = &reporter;
        s_sceneObserved = &observed;
    }

    bool waitFor(const std::function<bool(const SceneObserved&)>& done) {
        return test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return done(observed);
        });
    }

    // The pointer rests at the point and the hover entries there are built.
    static bool RestsAt(const SceneObserved& o, WindowPoint point) {
        return !o.menuOpen && o.hover == point && o.hoverPicked;
    }

    // Moves the pointer to the point until it rests there; the hover
    // entries' target kinds. A move elsewhere that was not the trial's is
    // undone.
    bool restAt(WindowPoint point, std::vector<std::int32_t>& kinds) {
        WindowPoint seen;
        {
            const std::lock_guard lock(observed.mutex);
            seen = observed.hover;
        }
        for (int move = 0; move < PointerMoves; ++move) {
            PostEvent(test::MotionEvent(0, point.x, point.y));
            bool rests = false;
            if (!waitFor([&](const SceneObserved& o) {
                    kinds = o.hoverKinds;
                    rests = RestsAt(o, point);
                    const bool elsewhere = o.hover != point && o.hover != seen;
                    seen = o.hover;
                    return rests || elsewhere;
                }))
                return false;
            if (rests) return true;
        }
        return false;
    }

    // Presses at the point and holds the button until heldUntil holds (false
    // when it never did): a press and release that reach the client in one
    // cycle (a loaded machine) end the gesture before the menu sees the press.
    bool press(WindowPoint point, Uint8 button,
               const std::function<bool(const SceneObserved&)>& heldUntil) {
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, button, point.x, point.y));
        const bool shown = waitFor(heldUntil);
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, button, point.x, point.y));
        return shown;
    }

    struct Target {
        WindowPoint point;
        Placement placement{};  // when it was found
    };

    // Rests the pointer on each probe in turn until the hover entries hold
    // one of the kind; that point, or (-1, -1).
    Target findTarget(std::vector<WindowPoint> SceneObserved::*probes, std::int32_t kind) {
        std::vector<WindowPoint> points;
        Placement placement{};
        if (!waitFor([&](const SceneObserved& o) {
                points = o.*probes;
                placement = o.placement;
                return !points.empty();
            }))
            return {};
        for (const WindowPoint point : points) {
            std::vector<std::int32_t> kinds;
            if (!restAt(point, kinds)) return {};
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
                return {point, placement};
        }
        return {};
    }

    // Moves the pointer well clear of the menu, which closes it.
    void closeMenu(const std::vector<MenuRow>& rows) {
        PostEvent(test::MotionEvent(0, rows.empty() ? 0 : rows.front().point.x + 400, 5));
        EXPECT_TRUE(waitFor([](const SceneObserved& o) { return !o.menuOpen; }))
            << "the menu stayed open";
    }

    // Opens the menu over the target, checks the rows and chooses the row
    // starting with option; the rows seen. When the pointer or the target
    // moved between finding and choosing (the menu opened elsewhere, from
    // another point's picking, or closed early), the target is found again,
    // a few times at most.
    std::vector<std::string> chooseRow(Target target,
                                       std::vector<WindowPoint> SceneObserved::*probes,
                                       std::int32_t kind, const std::string& option) {
        for (int attempt = 1;; ++attempt) {
            const WindowPoint point = target.point;
            std::vector<std::int32_t> kinds;
            EXPECT_TRUE(restAt(point, kinds)) << "the pointer never rested over the target";
            // The rows are read as the menu opens.
            std::vector<MenuRow> rows;
            bool moved = false;
            EXPECT_TRUE(press(point, SDL_BUTTON_RIGHT, [&](const SceneObserved& o) {
                rows = o.rows;
                moved = o.openedAt != point || !o.openedPicked || o.placement != target.placement;
                return o.menuOpen && !rows.empty();
            })) << "no menu after a right click";
            std::vector<std::string> texts;
            for (const MenuRow& row : rows) texts.push_back(row.text);
            const auto chosen = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& row) {
                return row.text.rfind(option + " ", 0) == 0;
            });
            if (chosen == rows.end()) {
                closeMenu(rows);
                if (rows.empty() || !moved || attempt == MenuAttempts) {
                    ADD_FAILURE() << "no \"" << option << "\" row";
                    return texts;
                }
            } else {
                const WindowPoint row = chosen->point;
                PostEvent(test::MotionEvent(0, row.x, row.y));
                bool open = false;
                EXPECT_TRUE(waitFor([&](const SceneObserved& o) {
                    open = o.menuOpen;
                    return !open || o.pointer == row;
                })) << "the pointer never reached the row";
                if (open) {
                    EXPECT_TRUE(press(row, SDL_BUTTON_LEFT, [](const SceneObserved& o) {
                        return !o.menuOpen;
                    })) << "the menu stayed open";
                    return texts;
                }
                if (attempt == MenuAttempts) {
                    ADD_FAILURE() << "the menu closed before its row was chosen";
                    return texts;
                }
            }
            target = findTarget(probes, kind);
            if (target.point.x < 0) {
                ADD_FAILURE() << "the pointer lost the target";
                return texts;
            }
        }
    }

    void close() { PostEvent(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE)); }

    std::vector<test::ClientPacketRecord> sent(int type) {
        std::vector<test::ClientPacketRecord> found;
        for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets())
            if (packet.type == type) found.push_back(packet);
        return found;
    }

    test::ApplicationEnvironment environment;
    std::unique_ptr<test::LocalWorld> world;
    ErrorReporter reporter;
    SceneObserved observed;
};

TEST_F(SceneTrial, TheGuardAndTheCoinOfferTheirEntriesAndChoosingSendsTheirPackets) {
    std::vector<std::string> npcRows;
    std::vector<std::string> itemRows;
    std::thread watcher([&] {
        EXPECT_TRUE(waitFor([](const SceneObserved& o) { return o.inGame && o.npcPresent; }))
            << "never in game beside the guard";
        constexpr std::int32_t NpcKind = tarnwick::MiniMenuTarget::Npc;
        const Target npc = findTarget(&SceneObserved::npcProbes, NpcKind);
        EXPECT_GE(npc.point.x, 0) << "the pointer never found the guard";
        if (npc.point.x >= 0) {
            npcRows = chooseRow(npc, &SceneObserved::npcProbes, NpcKind, "Talk-to");
            EXPECT_TRUE(world->GameServer().waitForClientPacket(NpcFirstOptionPacket, 60000));
        }
        constexpr std::int32_t ItemKind = tarnwick::MiniMenuTarget::GroundItem;
        const Target item = findTarget(&SceneObserved::itemProbes, ItemKind);
        EXPECT_GE(item.point.x, 0) << "the pointer never found the coin";
        if (item.point.x >= 0) {
            itemRows = chooseRow(item, &SceneObserved::itemProbes, ItemKind, "Take");
            EXPECT_TRUE(
                world->GameServer().waitForClientPacket(GroundItemThirdOptionPacket, 60000));
        }
        close();
    });
    const int code = RunSceneProgram(*world);
    watcher.join();
    EXPECT_EQ(code, 0);

    // The guard's rows: its option and examine under its name and level.
    const auto has = [](const std::vector<std::string>& rows, const std::string& text) {
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    const auto startsWith = [](const std::vector<std::string>& rows, const std::string& text) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const std::string& row) { return row.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(startsWith(npcRows, "Talk-to <col=ffff00>Guard"))
        << testing::PrintToString(npcRows);
    EXPECT_TRUE(startsWith(npcRows, "Examine <col=ffff00>Guard"))
        << testing::PrintToString(npcRows);
    EXPECT_TRUE(has(npcRows, "Cancel"));
    EXPECT_TRUE(has(itemRows, "Take <col=ff9040>Coins")) << testing::PrintToString(itemRows);
    EXPECT_TRUE(has(itemRows, "Examine <col=ff9040>Coins")) << testing::PrintToString(itemRows);

    // The server's capture: the guard's index and no Ctrl; the coin's world
    // tile and id.
    const std::vector<test::ClientPacketRecord> talks = sent(NpcFirstOptionPacket);
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0].body, (std::vector<std::uint8_t>{0x00, 0x0A, 0x00}));
    const std::vector<test::ClientPacketRecord> takes = sent(GroundItemThirdOptionPacket);
    ASSERT_EQ(takes.size(), 1u);
    // y 3267 and x 3263, each high byte then low byte + 128; id 0 likewise.
    EXPECT_EQ(takes[0].body, (std::vector<std::uint8_t>{0x0C, 0x43, 0x00, 0x00, 0x80, 0x0C, 0x3F}));
    const test::DecodedClientPacket take =
        test::DecodeClientPacket(GroundItemThirdOptionPacket, takes[0].body);
    ASSERT_EQ(take.error, "");
    EXPECT_EQ(take.number("x"), test::SampleRegionBaseX + Ids::ItemX);
    EXPECT_EQ(take.number("y"), test::SampleRegionBaseY + Ids::ItemY);
    EXPECT_EQ(take.number("id"), Ids::ItemId);
}

TEST_F(SceneTrial, AttachedComponentsStayWithTheGuardAndLeaveTheTileAtTheNextRegion) {
    namespace sp = test::serverpacket;
    const std::int32_t uid = Ids::NpcType << 16 | Ids::NpcIndex;
    const std::int32_t tile =
        (test::SampleRegionBaseX + Ids::ItemX) << 14 | (test::SampleRegionBaseY + Ids::ItemY);
    // Once in game with the guard, the attach script; once its slots were
    // seen, another region; once that was entered, the guard leaves.
    test::ZoneTable zones{};
    zones[0][6][6] =
        test::TemplateZone{0, test::SampleRegionCentreZoneX, test::SampleRegionCentreZoneY, 1};
    test::FakeGameServer& server = world->GameServer();
    server.sendAfterClientPackets(
        {RegionLoadedPacket, KeepAlivePacket},
        {sp::runScript(test::SampleAttachScript, {{false, uid, {}}, {false, tile, {}}})});
    server.sendAfterClientPackets(
        {KeepAlivePacket},
        {{InstancedRegionPacket,
          test::EncodeInstancedRegion(InstanceCentreZone, false, InstanceCentreZone, zones,
                                      {test::SampleRegionSquares[3].key})}});
    server.sendAfterClientPackets({RegionLoadedPacket, KeepAlivePacket},
                                  {tarnwick::test::sampleNpcDeparture()});
    const auto cue = [] {
        if (SceneClient* const client = s_sceneClient.load()) client->cue();
    };

    std::int32_t attachedSlot = -1;
    bool tileHeld = false;
    bool keptAfterRebuild = false;
    bool tileGoneAfterRebuild = false;
    bool freedWithTheGuard = false;
    std::thread watcher([&] {
        EXPECT_TRUE(waitFor([](const SceneObserved& o) {
            return o.inGame && o.npcPresent && o.coordActive &&
                   o.centreZoneX == test::SampleRegionCentreZoneX;
        })) << "never in game beside the guard";
        cue();
        EXPECT_TRUE(waitFor([&](const SceneObserved& o) {
            attachedSlot = o.npcSlot;
            tileHeld = o.tileSlot >= 0 && o.tileHasAny;
            return o.npcSlot >= 0 && o.tileSlot >= 0;
        })) << "the script attached nothing";
        cue();
        EXPECT_TRUE(waitFor([](const SceneObserved& o) {
            return o.inGame && o.centreZoneX == InstanceCentreZone;
        })) << "the next region was never entered";
        {
            const std::lock_guard lock(observed.mutex);
            keptAfterRebuild =
                observed.npcPresent && observed.npcSlot == attachedSlot && observed.npcSlotLive;
            tileGoneAfterRebuild = observed.tileSlot == -1 && !observed.tileHasAny;
        }
        cue();
        EXPECT_TRUE(waitFor([](const SceneObserved& o) { return !o.npcPresent; }))
            << "the guard never left";
        {
            const std::lock_guard lock(observed.mutex);
            freedWithTheGuard = !observed.npcSlotLive;
        }
        close();
    });
    const int code = RunSceneProgram(*world);
    watcher.join();
    EXPECT_EQ(code, 0);

    EXPECT_GE(attachedSlot, 0);
    EXPECT_TRUE(tileHeld) << "the tile's block was not seen";
    EXPECT_TRUE(keptAfterRebuild) << "the guard's component went with the region";
    EXPECT_TRUE(tileGoneAfterRebuild) << "the tile's component outlived the region";
    EXPECT_TRUE(freedWithTheGuard) << "the guard's slot outlived the guard";
}

}  // namespace
}  // namespace mrth::scene_trial
