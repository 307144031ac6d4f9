// The sample world as a new user meets it, in process under Xvfb: the
// program started on the local world's settings file, serving the sample
// world, is signed in through the title ("Sign in with Steam", "Accept"),
// loads the village and stands in it: the player's own body on the start
// mark, the villager at the well and the ground items at their marks, on
// the game screen (the view, the chat box with the welcome line, the side
// panel with the minimap, the carried coins and bread).
//
// With the pointer away from the window and two captures the same, the
// window as the X server shows it is compared with its golden within a few
// levels a channel (MRTH_UPDATE_GOLDEN=1 rewrites it; MRTH_TRIAL_CAPTURE
// names a PNG file the capture is written to as well). Then the pointer
// rests on the villager, whose options the menu names; a click in the chat
// box's input line, "hello" typed and Enter send it to the server as public
// chat; a click on the stats tab shows its panel; and a taller window lays
// the screen out again: the view grows and every row of the second capture
// shows something. The audio output plays into SDL's disk driver: once the
// village has loaded the server's chime sounds at its pitch, and the tab's
// click at its own.
//
// The walk trial clicks a grass tile six tiles from the player where the
// client's own projection shows it: the server's capture holds that tile,
// and the server's and the client's player end on it, playing the walk
// while they move; a second click beyond the pond walks round it; "Take" on
// the coins empties their tile and fills the inventory. Through the disk
// driver it hears the village's song, the jingle's first note after the
// take and the song again; then, the music off, the bell at its pitch
// beside the start and no more of it once the walk has left its range.
//
// The title trial sees the title fill a window taller than its layout,
// listens to the title's song, then clicks the mute button
// (MRTH_TRIAL_CAPTURE's ".title.png" file holds the window's capture).
//
// The highlight button, in two runs over one user folder: a press outlines
// the villager and fills a tile, and the next run's login restores both
// from the Highlights files; each window against one golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/DiskDriverRecording.h"
#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/RankIconSprites.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "core/LcgRandom.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "pixtestcard/TestCard.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"
#include "cachebuilder/SampleRegion.h"
#include "sampleworld/SampleWalkMap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TileBuilder.h"
#include "testsupport/GoldenFile.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/GoldenCaptureSupport.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace sampleworldtrial {
namespace {

using namespace std::chrono_literals;
using Screen = test::SampleWorldIds::Screen;

constexpr auto TrialPatience = 120s;
// How long a tile may take to come into view once the player stands still.
constexpr auto ViewPatience = 15s;
// The walk trial's hops south, to see the pond ahead.
constexpr int PondHops = 3;
constexpr std::int32_t HopTiles = 5;
constexpr std::int32_t LocalIndex = 1;
// Frames of the game view drawn with everyone in it before the capture.
constexpr std::int32_t SettledFrames = 20;
constexpr int CaptureAttempts = 40;
constexpr std::int32_t PublicChatPacket = 16;
constexpr std::int32_t WalkPacket = 34;
constexpr const char* Typed = "hello";
// The window after the resize: taller, as far as the test display (1280 x
// 1024) shows a whole window; from the display's corner.
constexpr int ResizedWidth = 1280;
constexpr int ResizedHeight = 960;
constexpr const char* GoldenPath = "/projects/vethraclient/tests/golden/samplescreen.png";
constexpr std::int32_t RegionSeed = 113;
// The window's size in the saved preferences, the golden's.
constexpr std::int32_t TrialWindowWidth = 1280;
constexpr std::int32_t TrialWindowHeight = 720;
// Spans of the recording, in frames at 22050 Hz: the title song's first
// note's opening (it lasts two eighths of 0.3 s), the output's queue a
// click may still be behind, and the span listened to after it; the level
// at which music counts as sounding.
constexpr std::size_t FirstNoteFrames = 8820;
constexpr std::size_t QueueFrames = 11025;
constexpr std::size_t SilenceFrames = 22050;
constexpr std::int32_t SongThreshold = 64;

// The warden's greeting as its chat line shows it: its rank's icon tag
// before the name.
std::string WardenLine() {
    using Warden = test::SampleWorldWarden;
    return "<img=" + std::to_string(Warden::Icon) + ">" + Warden::Name + ": " + Warden::Text;
}

// The columns at which the warden's rank icon shows whole in the window
// near a line whose top left corner is (x, y): within a few levels a
// channel of the icon's colours.
std::vector<int> RankIconColumns(const test::RgbaImage& image, int x, int y) {
    constexpr int Tolerance = 8;
    const test::SpriteArchiveLayout art = test::RankIconSprites();
    const test::SpriteArchiveImageSpec& icon = art.images[test::SampleWorldWarden::Icon];
    const int side = static_cast<int>(icon.width);
    const auto matches = [&](int left, int top) {
        for (int iy = 0; iy < side; ++iy) {
            for (int ix = 0; ix < side; ++ix) {
                const std::uint8_t index = icon.indices[static_cast<std::size_t>(iy * side + ix)];
                if (index == 0) continue;
                const std::uint32_t colour = art.palette[index - 1u];
                const std::uint8_t* shown = image.At(left + ix, top + iy);
                for (int channel = 0; channel < 3; ++channel) {
                    const int want = static_cast<int>(colour >> (16 - 8 * channel) & 0xFF);
                    if (std::abs(shown[channel] - want) > Tolerance) return false;
                }
            }
        }
        return true;
    };
    std::vector<int> columns;
    for (int left = std::max(x - side, 0); left < std::min(x + 4 * side, image.width - side);
         ++left) {
        for (int top = std::max(y - side, 0); top < std::min(y + 2 * side, image.height - side);
             ++top) {
            if (matches(left, top)) {
                columns.push_back(left);
                break;
            }
        }
    }
    return columns;
}

// A user who left the window at the golden's size: the client's init asked
// for a new install's 800 x 600, this asks for the trial's size instead.
void AskForTrialWindow(tarnwick::Client& client) {
    tarnwick::ClientPreferences& preferences = *client.clientPreferences();
    (void)preferences.windowWidth().set(TrialWindowWidth, tarnwick::Notify::No);
    (void)preferences.windowHeight().set(TrialWindowHeight, tarnwick::Notify::Yes);
}

struct ScreenObserved {
    std::mutex mutex;
    test::TitleView title;
    bool playerInScene = false;
    bool villagerInScene = false;
    std::string playerName;
    std::int32_t groundItems = 0;
    std::int32_t settledFrames = 0;
    // What the screen shows: the carried coins in the first slot, the
    // welcome line at the chat box's bottom, the skills the server sent.
    bool carriedShown = false;
    bool welcomeShown = false;
    std::string lastLine;
    // The warden's ranked greeting on the line above the welcome, and that
    // line's top left corner in the window.
    bool wardenShown = false;
    std::pair<int, int> wardenLinePoint{-1, -1};
    bool skillsArrived = false;
    // The view's size on the canvas, and the canvas.
    std::int32_t viewWidth = 0, viewHeight = 0;
    std::int32_t canvasWidth = 0, canvasHeight = 0;
    // Window pixels: the villager's middle and the input line's centre; the
    // menu's rows under the pointer; the input line's focus and text.
    std::pair<int, int> villagerPoint{-1, -1};
    std::pair<int, int> fieldPoint{-1, -1};
    // The stats tab's centre, and whether its panel shows.
    std::pair<int, int> statsTabPoint{-1, -1};
    bool statsShown = false;
    std::vector<std::string> hoverRows;
    bool fieldFocused = false;
    std::string fieldText;
};

class ScreenClient final : public tarnwick::Client {
public:
    ScreenClient(ErrorReporter& reporter, ScreenObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void init(WindowInput& input) override {
        Client::init(input);
        AskForTrialWindow(*this);
    }
    void tick() override {
        // The region's floor tint is drawn at random, and the minimap shows
        // it: a region built from one seed looks the same every run.
        if (gameState() == GameStateLoadingRegion) SetLcgSeed(RegionSeed);
        test::OnlyEffectsSound(*this);
        Client::tick();
        // So is the palette's jitter, built while the client loads after a
        // number of draws that differs run to run: built again from a seed
        // once the login starts, the minimap's floors keep their colours.
        if (!m_paletteSeeded && gameState() == GameStateLoggingIn) {
            SetLcgSeed(RegionSeed);
            tarnwick::Rasteriser3D::setBrightness(clientPreferences()->brightnessExponent());
            m_paletteSeeded = true;
        }
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        observeScreen();
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        const std::shared_ptr<tarnwick::Npc> villager = getNpc(test::SampleWorldVillagerIndex);
        if (!player || !player->isVisible() || !villager || !villager->isVisible()) return;
        m_observed.playerName = player->m_name.displayText();
        std::int32_t items = 0;
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y)
                items += static_cast<std::int32_t>(groundItems(0, x, y).size());
        }
        m_observed.groundItems = items;
        tarnwick::GameViewState& view = gameView();
        const tarnwick::EntityAnchors anchors = getActorAnchors(*villager);
        m_observed.villagerPoint = {-1, -1};
        if (const std::optional<std::pair<std::int32_t, std::int32_t>> body =
                uncoveredBodyPoint(anchors))
            m_observed.villagerPoint = window(view.viewX + body->first, view.viewY + body->second);
        m_observed.hoverRows.clear();
        if (const tarnwick::MiniMenu* const menu = miniMenu()) {
            for (std::int32_t i = 0; i < menu->entryCount(); ++i)
                m_observed.hoverRows.push_back(menu->rowText(i));
        }
        if (view.frameCounter == m_lastFrame) return;
        m_lastFrame = view.frameCounter;
        m_observed.playerInScene |= player->m_sceneCycle >= cycleCount() - 2;
        m_observed.villagerInScene |= villager->m_sceneCycle >= cycleCount() - 2;
        ++m_observed.settledFrames;
    }

private:
    // A point of the villager's body in view pixels that the world-map
    // window leaves uncovered (the window takes the pointer, so the view
    // under it names nothing): its middle, or the first point below the
    // window on the way down to its feet.
    std::optional<std::pair<std::int32_t, std::int32_t>> uncoveredBodyPoint(
        const tarnwick::EntityAnchors& anchors) {
        if (anchors.middleX < 0) return std::nullopt;
        std::int32_t x = anchors.middleX;
        std::int32_t y = anchors.middleY;
        const tarnwick::ComponentHandle& map =
            getComponent(test::SampleWorldIds::WorldMap::id(test::SampleWorldIds::WorldMap::Root));
        if (!map || map->hidden) return std::make_pair(x, y);
        // The window sits in the screen's root, whose origin is the canvas's.
        const tarnwick::GameViewState& view = gameView();
        const std::int32_t left = map->x - view.viewX;
        const std::int32_t top = map->y - view.viewY;
        const std::int32_t below = top + map->height;
        if (x < left || x >= left + map->width || y < top || y >= below)
            return std::make_pair(x, y);
        if (anchors.bottomX < 0 || anchors.bottomY <= below) return std::nullopt;
        // One pixel clear of the window's edge, on the line to the feet.
        const std::int32_t down = below + 1 - y;
        x += (anchors.bottomX - x) * down / (anchors.bottomY - y);
        y = below + 1;
        return std::make_pair(x, y);
    }
    std::pair<int, int> window(std::int32_t x, std::int32_t y) const {
        return {test::WindowCoordinate(canvasViewport(), x, true),
                test::WindowCoordinate(canvasViewport(), y, false)};
    }
    void observeScreen() {
        m_observed.canvasWidth = canvasWidth();
        m_observed.canvasHeight = canvasHeight();
        if (const tarnwick::ComponentHandle& view = getComponent(Screen::id(Screen::GameView))) {
            m_observed.viewWidth = view->width;
            m_observed.viewHeight = view->height;
        }
        const tarnwick::ComponentHandle& slots = getComponent(Screen::id(Screen::InventoryPanel));
        m_observed.carriedShown =
            slots && !slots->children.empty() && slots->children[0] &&
            slots->children[0]->objectId == test::SampleWorldCarried[0].object;
        const tarnwick::ComponentHandle& lines = getComponent(Screen::id(Screen::ChatLines));
        m_observed.welcomeShown = lines && lines->children.size() == Screen::ChatLineCount &&
                                  lines->children.back() &&
                                  lines->children.back()->text == test::SampleWorldWelcome;
        m_observed.lastLine = lines && !lines->children.empty() && lines->children.back()
                                  ? lines->children.back()->text
                                  : "(none)";
        const tarnwick::ComponentHandle warden =
            lines && lines->children.size() == Screen::ChatLineCount
                ? lines->children[Screen::ChatLineCount - 2]
                : nullptr;
        m_observed.wardenShown = warden && warden->text == WardenLine();
        if (const tarnwick::ComponentHandle& box = getComponent(Screen::id(Screen::ChatBox));
            warden && box)
            m_observed.wardenLinePoint =
                window(box->x + lines->x + warden->x, box->y + lines->y + warden->y);
        bool skills = true;
        for (const test::SampleWorldSkillLevel& skill : test::SampleWorldSkills)
            skills &= skillLevels()[static_cast<std::size_t>(skill.skill)] == skill.level;
        m_observed.skillsArrived = skills;
        const tarnwick::ComponentHandle& side = getComponent(Screen::id(Screen::SidePanel));
        const tarnwick::ComponentHandle& statsTab = getComponent(Screen::id(Screen::FirstTab + 1));
        const tarnwick::ComponentHandle& stats = getComponent(Screen::id(Screen::StatsPanel));
        if (side && statsTab)
            m_observed.statsTabPoint = window(side->x + statsTab->x + statsTab->width / 2,
                                              side->y + statsTab->y + statsTab->height / 2);
        m_observed.statsShown = stats && !stats->hidden;
        const tarnwick::ComponentHandle& input = getComponent(Screen::id(Screen::ChatInput));
        const tarnwick::ComponentHandle field =
            input && !input->children.empty() ? input->children[0] : nullptr;
        if (!field || !field->textField) return;
        // The field fills its layer, which sits in the chat box.
        const tarnwick::ComponentHandle& box = getComponent(Screen::id(Screen::ChatBox));
        m_observed.fieldPoint = window(box->x + input->x + field->x + field->width / 2,
                                       box->y + input->y + field->y + field->height / 2);
        m_observed.fieldFocused = textInputFocus().focusedComponent() == field;
        m_observed.fieldText = field->textField->textUtf8();
    }

    ScreenObserved& m_observed;
    std::int32_t m_lastFrame = -1;
    bool m_paletteSeeded = false;
};

using ScreenSeam = test::TrialSeam<ScreenClient, ScreenObserved>;

// What the window showed of the canvas.
struct Capture {
    bool captured = false;
    std::string error;
    test::RgbaImage image;
    // The canvas's place in the window and its size.
    std::int32_t originX = 0, originY = 0, displayWidth = 0, displayHeight = 0;
    std::int32_t canvasWidth = 0, canvasHeight = 0;
};

bool Drawn(const std::uint8_t* pixel) {
    return pixel[0] > 8 || pixel[1] > 8 || pixel[2] > 8;
}

// Rows of the window's canvas area without a drawn pixel.
std::int32_t BlackRows(const Capture& shown) {
    const int bottom = std::min(shown.image.height, shown.originY + shown.displayHeight);
    const int right = std::min(shown.image.width, shown.originX + shown.displayWidth);
    std::int32_t rows = 0;
    for (int y = std::max(shown.originY, 0); y < bottom; ++y) {
        bool drawn = false;
        for (int x = std::max(shown.originX, 0); x < right && !drawn; ++x)
            drawn = Drawn(shown.image.At(x, y));
        rows += drawn ? 0 : 1;
    }
    return rows;
}

// Main thread: the window as the X server shows it.
Capture CaptureCanvas(Application& running) {
    Capture shown;
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        shown.error = "no window";
        return shown;
    }
    test::KeepGlDriverLoaded();
    // Another window may cover this one.
    SDL_RaiseWindow(window->GlWindow().Sdl());
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    shown.originX = frame.originX;
    shown.originY = frame.originY;
    shown.displayWidth = frame.displayWidth;
    shown.displayHeight = frame.displayHeight;
    shown.canvasWidth = frame.canvasWidth;
    shown.canvasHeight = frame.canvasHeight;
    shown.captured = test::CaptureWindow(window->GlWindow(), shown.image, shown.error);
    return shown;
}

// Captures until two in a row are the same (the screen has settled) and
// done holds for it; the last capture.
template <typename Done>
Capture CaptureSettled(Done done) {
    Capture last;
    for (int attempt = 0; attempt < CaptureAttempts; ++attempt) {
        VethraClient* const app = ScreenSeam::app.load();
        if (app == nullptr) break;
        Capture shown;
        app->RunOnMainThreadAndWait(
            [&shown](Application& running) { shown = CaptureCanvas(running); });
        const bool same =
            shown.captured && last.captured && shown.image.width == last.image.width &&
            shown.image.height == last.image.height && shown.image.pixels == last.image.pixels;
        last = std::move(shown);
        if (same && done(last)) break;
        std::this_thread::sleep_for(100ms);
    }
    return last;
}

// One capture of the running program's window; not captured when no
// program runs.
Capture CaptureNow(const std::atomic<VethraClient*>& running) {
    Capture shown;
    if (VethraClient* const app = running.load()) {
        app->RunOnMainThreadAndWait(
            [&shown](Application& program) { shown = CaptureCanvas(program); });
    }
    return shown;
}

// The local world serving the sample world; MRTH_TRIAL_ECHO=1 puts its game
// server's log on standard output.
std::unique_ptr<test::LocalWorld> StartSampleWorld(bool villagerStill, std::string& error) {
    test::LocalWorld::Options options;
    options.content = test::LocalWorld::Content::SampleWorld;
    options.villagerStill = villagerStill;
    auto world = test::LocalWorld::Start(options, error);
    const char* const echo = std::getenv("MRTH_TRIAL_ECHO");
    if (world && echo != nullptr && std::string(echo) == "1") world->GameServer().setEcho(true);
    return world;
}

void ExpectGolden(const Capture& shown, const char* goldenPath) {
    test::ExpectGpuGolden(shown.image, goldenPath);
}

// The texts of the public-chat packets the server recorded.
std::vector<std::string> PublicChatTexts(test::FakeGameServer& server) {
    const std::vector<std::uint8_t> lengths = test::SampleHuffmanLengths();
    tarnwick::Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    file.setPosition(0);
    tarnwick::HuffmanCodec codec(file);
    std::vector<std::string> texts;
    for (const test::ClientPacketRecord& packet : server.clientPackets()) {
        if (packet.type != PublicChatPacket) continue;
        const test::DecodedClientPacket decoded =
            test::DecodeClientPacket(packet.type, packet.body);
        EXPECT_EQ(decoded.error, "");
        const std::string coded = decoded.text("text");
        tarnwick::Buffer body(coded.size());
        body.appendBytes(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size());
        body.setPosition(0);
        std::string text;
        EXPECT_TRUE(codec.decode(body, text));
        texts.push_back(text);
    }
    return texts;
}

TEST(SampleWorldTrial, TheGameScreenShowsTheVillageTakesChatAndFollowsTheWindow) {
    test::ApplicationEnvironment environment;
    const test::DiskDriverRecording audio;
    std::string error;
    // The golden capture wants the villager on its post.
    auto world = StartSampleWorld(true, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    ScreenObserved observed;
    ScreenSeam::reporter = &reporter;
    ScreenSeam::observed = &observed;
    const auto look = test::LockedReader(observed);
    const auto view = [&] { return look([](ScreenObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(ScreenSeam::app, event); };
    const test::TitleRoad road(post, view);
    Capture first;
    std::pair<int, int> wardenPoint{-1, -1};
    Capture resized;
    std::int32_t viewHeightBefore = 0;
    std::optional<test::FrameSpan> chime;
    std::optional<test::FrameSpan> click;
    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        // The pointer leaves the window: nothing on the screen shows it.
        post(test::MotionEvent(0, -40, -40));
        const bool settled = test::WaitUntil(TrialPatience, [&] {
            return look([](ScreenObserved& o) {
                return o.settledFrames >= SettledFrames && o.carriedShown && o.welcomeShown &&
                       o.wardenShown && o.skillsArrived;
            });
        });
        EXPECT_TRUE(settled) << "game state " << view().gameState << look([](ScreenObserved& o) {
            return ", frames " + std::to_string(o.settledFrames) + ", carried " +
                   std::to_string(o.carriedShown) + ", welcome " + std::to_string(o.welcomeShown) + " (" + o.lastLine + ")" +
                   ", warden " + std::to_string(o.wardenShown) +
                   ", skills " + std::to_string(o.skillsArrived);
        });
        // All before the chime was silence.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            chime = audio.SoundAfter(0);
            return chime.has_value();
        })) << "no chime once the village loaded";
        if (settled) first = CaptureSettled([](const Capture&) { return true; });
        wardenPoint = look([](ScreenObserved& o) { return o.wardenLinePoint; });
        viewHeightBefore = look([](ScreenObserved& o) { return o.viewHeight; });

        // The pointer on the villager: the menu names it and its option.
        const auto [px, py] = look([](ScreenObserved& o) { return o.villagerPoint; });
        EXPECT_GE(px, 0) << "the villager is not in view, or the world map hides him";
        if (px >= 0) {
            post(test::MotionEvent(0, px, py));
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                return look([](ScreenObserved& o) {
                    return std::any_of(o.hoverRows.begin(), o.hoverRows.end(),
                                       [](const std::string& row) {
                                           return row.find("Talk-to") != std::string::npos &&
                                                  row.find("Villager") != std::string::npos;
                                       });
                });
            })) << look([](ScreenObserved& o) { return ::testing::PrintToString(o.hoverRows); });
        }

        // A line typed into the chat box and sent with Enter.
        const auto [fx, fy] = look([](ScreenObserved& o) { return o.fieldPoint; });
        EXPECT_GE(fx, 0) << "no input line";
        post(test::MotionEvent(0, fx, fy));
        post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, fx, fy));
        post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, fx, fy));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](ScreenObserved& o) { return o.fieldFocused; });
        })) << "the click gave the input line no focus";
        post(test::TextEvent(0, Typed));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](ScreenObserved& o) { return o.fieldText == Typed; });
        })) << look([](ScreenObserved& o) { return o.fieldText; });
        post(test::KeyEvent(SDL_KEYDOWN, 0, SDL_SCANCODE_RETURN));
        post(test::KeyEvent(SDL_KEYUP, 0, SDL_SCANCODE_RETURN));
        EXPECT_TRUE(world->GameServer().waitForClientPacket(PublicChatPacket));

        // The stats tab shows its panel and clicks.
        const std::size_t pressFrame = audio.Read().Frames();
        const auto [tx, ty] = look([](ScreenObserved& o) { return o.statsTabPoint; });
        EXPECT_GE(tx, 0) << "no stats tab";
        post(test::MotionEvent(0, tx, ty));
        post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, tx, ty));
        post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, tx, ty));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](ScreenObserved& o) { return o.statsShown; });
        })) << "the stats tab showed no panel";
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            click = audio.SoundAfter(pressFrame);
            return click.has_value();
        })) << "no click after the tab's press";

        // A taller window: the screen is laid out again.
        if (VethraClient* const app = ScreenSeam::app.load()) {
            app->RunOnMainThreadAndWait([](Application& running) {
                if (AppWindow* const window = running.GetWindow()) {
                    SDL_SetWindowPosition(window->GlWindow().Sdl(), 0, 0);
                    SDL_SetWindowSize(window->GlWindow().Sdl(), ResizedWidth, ResizedHeight);
                }
            });
        }
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](ScreenObserved& o) { return o.canvasHeight == ResizedHeight; });
        }));
        resized = CaptureSettled([](const Capture& shown) {
            return shown.canvasHeight == ResizedHeight && BlackRows(shown) == 0;
        });
        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<ScreenSeam::app, ScreenSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(chime.has_value());
    const double chimeHz = test::MeasureFrequency(audio.Read(), 0, *chime);
    RecordProperty("chime_hz", std::to_string(chimeHz));
    EXPECT_NEAR(chimeHz, test::ChimeHz, test::ChimeHz * 0.02);
    ASSERT_TRUE(click.has_value());
    const double clickHz = test::MeasureFrequency(audio.Read(), 0, *click);
    RecordProperty("click_hz", std::to_string(clickHz));
    EXPECT_NEAR(clickHz, test::ClickHz, test::ClickHz * 0.02);

    {
        const std::lock_guard lock(observed.mutex);
        EXPECT_TRUE(observed.playerInScene);
        EXPECT_TRUE(observed.villagerInScene);
        // Signed in through the platform, the login names no one.
        EXPECT_EQ(observed.playerName, test::SampleWorldDefaultName);
        std::string mapError;
        const auto sample = test::TheSampleWorld(mapError);
        ASSERT_NE(sample, nullptr) << mapError;
        std::int32_t marks = 0;
        for (const test::RegionMap::Placement& mark : sample->map.placements) {
            marks += mark.mark == test::RegionMark::Coins || mark.mark == test::RegionMark::Bread ||
                     mark.mark == test::RegionMark::Log;
        }
        EXPECT_EQ(observed.groundItems, marks);
        EXPECT_EQ(observed.fieldText, "") << "Enter empties the input line";
        EXPECT_GT(observed.viewHeight, viewHeightBefore) << "the view grows with the window";
    }
    EXPECT_EQ(PublicChatTexts(world->GameServer()), std::vector<std::string>{Typed});

    ASSERT_TRUE(first.captured) << first.error;
    if (const char* path = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string writeError;
        EXPECT_TRUE(test::WritePng(path, first.image, writeError)) << writeError;
        if (resized.captured) {
            EXPECT_TRUE(
                test::WritePng(std::string(path) + ".resized.png", resized.image, writeError))
                << writeError;
        }
    }
    ExpectGolden(first, GoldenPath);
    // The crown of the warden's rank leads its line, as the window shows it.
    EXPECT_EQ(RankIconColumns(first.image, wardenPoint.first, wardenPoint.second),
              std::vector<int>{wardenPoint.first});

    ASSERT_TRUE(resized.captured) << resized.error;
    EXPECT_EQ(resized.canvasHeight, ResizedHeight);
    EXPECT_EQ(BlackRows(resized), 0);
}

// The walk and take trial: a client that notes, every tick, where the local
// player stands and what it plays, and finds window points for the tiles
// the trial asks about and for the coins' pile.
struct WalkObserved {
    std::mutex mutex;
    test::TitleView title;
    bool inWorld = false;
    test::RegionPoint tile{-1, -1};
    // Standing: the player's fine position on its tile's centre, no step queued.
    bool standing = false;
    // Ticks the player was between tiles, and of those the ones it played
    // its walk sequence as its movement sequence.
    std::int32_t movingTicks = 0;
    std::int32_t walkingTicks = 0;
    // Every tile the player's path head was on, in order.
    std::vector<test::RegionPoint> visited;
    // Window points of the asked tiles (-1, -1 off the view).
    std::vector<test::RegionPoint> asked;
    std::vector<std::pair<int, int>> askedPoints;
    test::RegionPoint coinsTile{-1, -1};
    std::pair<int, int> coinsPoint{-1, -1};
    std::int32_t coinsOnGround = 0;
    std::int64_t carriedCoins = 0;
    std::vector<std::string> hoverRows;
    // The music: the song the server asked for, and whether a jingle has
    // begun and, after it, ended.
    std::int32_t songId = -1;
    bool jingleBegun = false;
    bool jingleEnded = false;
    // Set by the test: the music off and the area sounds on, to hear the bell.
    bool bellPhase = false;
};

class WalkClient final : public tarnwick::Client {
public:
    WalkClient(ErrorReporter& reporter, WalkObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void init(WindowInput& input) override {
        Client::init(input);
        AskForTrialWindow(*this);
    }
    void tick() override {
        // The area sounds off until the bell's turn: between the song and
        // the jingle the music alone sounds; then the bell alone.
        if (tarnwick::GamePreferences* const game = gamePreferences()) {
            if (m_ambientVolume < 0) m_ambientVolume = game->ambientVolume().value();
            bool bell = false;
            {
                const std::lock_guard lock(m_observed.mutex);
                bell = m_observed.bellPhase;
            }
            (void)game->ambientVolume().set(bell ? m_ambientVolume : 0, tarnwick::Notify::Yes);
            if (bell) (void)game->midiVolume().set(0, tarnwick::Notify::Yes);
        }
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        m_observed.songId = currentSongId();
        m_observed.jingleEnded |= m_observed.jingleBegun && !isJinglePlaying();
        m_observed.jingleBegun |= isJinglePlaying();
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        m_observed.inWorld = gameState() == GameStateInGame && scene() != nullptr && player &&
                             player->isVisible();
        if (!m_observed.inWorld) return;
        const test::RegionPoint tile{player->m_pathX[0], player->m_pathY[0]};
        if (m_observed.visited.empty() || !(m_observed.visited.back() == tile))
            m_observed.visited.push_back(tile);
        m_observed.tile = tile;
        m_observed.standing = player->m_pathLength == 0 &&
                              player->m_fineX == tile.x * 128 + 64 &&
                              player->m_fineY == tile.y * 128 + 64;
        if (!m_observed.standing) {
            ++m_observed.movingTicks;
            m_observed.walkingTicks += player->m_movementAnim == test::SampleWorldIds::Seq::Walk;
        }
        tarnwick::GameViewState& view = gameView();
        const auto inView = [&](std::int32_t x, std::int32_t y) -> std::pair<int, int> {
            if (x < 0 || y < 0 || x >= view.viewWidth || y >= view.viewHeight) return {-1, -1};
            return {test::WindowCoordinate(canvasViewport(), view.viewX + x, true),
                    test::WindowCoordinate(canvasViewport(), view.viewY + y, false)};
        };
        m_observed.askedPoints.clear();
        for (const test::RegionPoint& asked : m_observed.asked) {
            worldToScreen(plane(), asked.x * 128 + 64, asked.y * 128 + 64, 0);
            m_observed.askedPoints.push_back(inView(projectedX(), projectedY()));
        }
        const test::RegionPoint coins = m_observed.coinsTile;
        m_observed.coinsOnGround = 0;
        if (coins.x >= 0) {
            for (const auto& item : groundItems(plane(), coins.x, coins.y))
                m_observed.coinsOnGround += item->id == test::SampleWorldIds::Obj::Coins;
            // Aimed at the middle of the pile's box, not the tile's centre.
            const std::shared_ptr<const tarnwick::ObjType> type =
                tarnwick::getObjType(test::SampleWorldIds::Obj::Coins);
            const std::shared_ptr<const tarnwick::Model> lit =
                type ? type->getLitModel(test::SampleWorldCoinStacks[1]) : nullptr;
            m_observed.coinsPoint = {-1, -1};
            if (lit) {
                const tarnwick::ModelBox box =
                    std::const_pointer_cast<tarnwick::Model>(lit)->calculateBoundingBox(0);
                worldToScreen(plane(), coins.x * 128 + 64 + box.centreX,
                              coins.y * 128 + 64 + box.centreZ, -box.centreY);
                m_observed.coinsPoint = inView(projectedX(), projectedY());
            }
        }
        m_observed.carriedCoins = inventories().getInventoryTotal(
            test::SampleWorldIds::Inv::Carried, test::SampleWorldIds::Obj::Coins);
        m_observed.hoverRows.clear();
        if (const tarnwick::MiniMenu* const menu = miniMenu()) {
            for (std::int32_t i = 0; i < menu->entryCount(); ++i)
                m_observed.hoverRows.push_back(menu->rowText(i));
        }
    }

private:
    WalkObserved& m_observed;
    std::int32_t m_ambientVolume = -1;
};

using WalkSeam = test::TrialSeam<WalkClient, WalkObserved>;

// The tiles the server's packets 34 named, in order.
std::vector<test::RegionPoint> WalkTargets(test::FakeGameServer& server) {
    std::vector<test::RegionPoint> tiles;
    for (const test::ClientPacketRecord& packet : server.clientPackets()) {
        if (packet.type != WalkPacket) continue;
        const test::DecodedClientPacket decoded =
            test::DecodeClientPacket(packet.type, packet.body);
        EXPECT_EQ(decoded.error, "");
        tiles.push_back({static_cast<std::int32_t>(decoded.number("x") - test::SampleRegionBaseX),
                         static_cast<std::int32_t>(decoded.number("y") - test::SampleRegionBaseY)});
    }
    return tiles;
}

// Whether the straight line between two tiles crosses water.
bool CrossesWater(const test::RegionMap& map, test::RegionPoint from, test::RegionPoint to) {
    const std::int32_t steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (std::int32_t i = 1; i < steps; ++i) {
        const std::int32_t x = from.x + (to.x - from.x) * i / steps;
        const std::int32_t y = from.y + (to.y - from.y) * i / steps;
        if (map.at(x, y).floor == test::RegionFloor::Water) return true;
    }
    return false;
}

// The music of the walk trial: the jingle's first note is the trumpet's G
// (note 67, an eighth of 0.2 s) over the brass. The cut before it leaves
// the quietest stretch after its flag: the song's voices released, the
// jingle not yet loaded.
constexpr double JingleFirstNoteHz = 392.0;
constexpr std::size_t JingleNoteFrames = 3300;
constexpr std::size_t CutBlockFrames = 441;

// The start of the jingle: the end of the quietest block between its flag
// and two queues' length after it (or its end).
std::size_t JingleOnset(const test::PcmRecording& played, std::size_t jingleFrame,
                        std::size_t endFrame) {
    const std::size_t last = std::min(endFrame, jingleFrame + 2 * QueueFrames);
    std::size_t onset = jingleFrame;
    double quietest = 2;
    for (std::size_t block = jingleFrame; block + CutBlockFrames <= last; block += CutBlockFrames) {
        const double rms = test::MeasureLevels(played, 0, {block, CutBlockFrames}).rms;
        if (rms < quietest) {
            quietest = rms;
            onset = block + CutBlockFrames;
        }
    }
    return onset;
}

TEST(SampleWorldTrial, AClickWalksThePlayerThereRoundThePondAndTakeFillsTheInventory) {
    test::ApplicationEnvironment environment;
    const test::DiskDriverRecording audio;
    std::string error;
    const auto sample = test::TheSampleWorld(error);
    ASSERT_NE(sample, nullptr) << error;
    const test::SampleWalkMap walkMap(sample->map);
    auto world = StartSampleWorld(false, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    WalkObserved observed;
    WalkSeam::reporter = &reporter;
    WalkSeam::observed = &observed;
    const auto look = test::LockedReader(observed);
    const auto view = [&] { return look([](WalkObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(WalkSeam::app, event); };
    const auto click = [&](std::pair<int, int> point) {
        post(test::MotionEvent(0, point.first, point.second));
        post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, point.first, point.second));
        post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, point.first, point.second));
    };
    // The window point of the first tile asked that the view shows.
    const auto pointOf = [&](const std::vector<test::RegionPoint>& tiles,
                             test::RegionPoint& chosen) -> std::pair<int, int> {
        {
            const std::lock_guard lock(observed.mutex);
            observed.asked = tiles;
            observed.askedPoints.clear();
        }
        std::pair<int, int> point{-1, -1};
        (void)test::WaitUntil(ViewPatience, [&] {
            return look([&](WalkObserved& o) {
                if (o.askedPoints.size() != tiles.size()) return false;
                for (std::size_t i = 0; i < tiles.size(); ++i) {
                    if (o.askedPoints[i].first < 0) continue;
                    chosen = tiles[i];
                    point = o.askedPoints[i];
                    return true;
                }
                return false;
            });
        });
        return point;
    };
    // Waits until the server's and the client's player stand on the tile.
    const auto arrives = [&](test::RegionPoint tile) {
        return test::WaitUntil(TrialPatience, [&] {
            return world->SampleWorldState().player == tile &&
                   look([&](WalkObserved& o) { return o.standing && o.tile == tile; });
        });
    };

    // The last coin mark lies three tiles from the start; from there the
    // first click goes six tiles south-west.
    test::RegionPoint coins{-1, -1};
    for (const test::RegionMap::Placement& mark : sample->map.placements) {
        if (mark.mark == test::RegionMark::Coins) coins = {mark.x, mark.y};
    }
    const test::RegionPoint first{coins.x - 6, coins.y - 6};
    ASSERT_EQ(sample->map.at(first.x, first.y).floor, test::RegionFloor::Grass);
    test::RegionPoint far{-1, -1};
    std::int32_t coinsBefore = 0;
    std::size_t songFrame = 0, jingleFrame = 0, endFrame = 0;
    std::size_t nearFrame = 0, farFrame = 0;
    std::thread watcher([&] {
        const test::TitleRoad road(post, view);
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) { return o.inWorld; }) &&
                   world->SampleWorldState().groundItems > 0;
        })) << "game state " << view().gameState;
        // The village's song, once the region has loaded.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) { return o.songId == test::InGameSongGroupId; });
        })) << "no song in the village";
        songFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return audio.Read().Frames() >= songFrame + QueueFrames + SilenceFrames;
        }));

        // "Take" on the coins nearest the start: the player walks there,
        // they leave the ground for the inventory.
        {
            const std::lock_guard lock(observed.mutex);
            observed.coinsTile = coins;
            observed.asked.clear();
        }
        const auto coinsShown = [&] {
            return look([](WalkObserved& o) { return o.coinsPoint; });
        };
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) { return o.coinsOnGround == 1; }) &&
                   coinsShown().first >= 0;
        }));
        coinsBefore = static_cast<std::int32_t>(look([](WalkObserved& o) { return o.carriedCoins; }));
        const std::pair<int, int> coinsPoint = coinsShown();
        post(test::MotionEvent(0, coinsPoint.first, coinsPoint.second));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) {
                return !o.hoverRows.empty() &&
                       o.hoverRows.back().find("Take") != std::string::npos &&
                       o.hoverRows.back().find("Coins") != std::string::npos;
            });
        })) << look([](WalkObserved& o) { return ::testing::PrintToString(o.hoverRows); });
        click(coinsPoint);
        // The server answers the take with the jingle; the song comes back
        // after it.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) { return o.jingleBegun; });
        })) << "no jingle after the take";
        jingleFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](WalkObserved& o) { return o.jingleEnded; });
        })) << "the jingle never ended";
        endFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return audio.Read().Frames() >= endFrame + QueueFrames + SilenceFrames;
        }));
        EXPECT_TRUE(arrives(coins));
        // The bell, two tiles off.
        {
            const std::lock_guard lock(observed.mutex);
            observed.bellPhase = true;
        }
        nearFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return audio.Read().Frames() >= nearFrame + QueueFrames + SilenceFrames;
        }));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([&](WalkObserved& o) {
                return o.coinsOnGround == 0 &&
                       o.carriedCoins == coinsBefore + test::SampleWorldCoinStacks[1];
            });
        })) << look([](WalkObserved& o) {
            return ::testing::PrintToString(std::make_pair(o.coinsOnGround, o.carriedCoins));
        });

        // A grass tile six tiles from the player, clicked where the view shows it.
        test::RegionPoint chosen{-1, -1};
        const std::pair<int, int> firstPoint = pointOf({first}, chosen);
        EXPECT_GE(firstPoint.first, 0) << "the tile is not in view";
        if (firstPoint.first < 0) return post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
        click(firstPoint);
        EXPECT_TRUE(arrives(first)) << look([](WalkObserved& o) {
            return ::testing::PrintToString(std::make_pair(o.tile.x, o.tile.y));
        });
        // Out of the bell's range.
        farFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return audio.Read().Frames() >= farFrame + QueueFrames + SilenceFrames;
        }));

        // The camera looks north and shows a few tiles south of the
        // player: it goes south of the pond in hops of five tiles first.
        test::RegionPoint at = first;
        for (int hop = 0; hop < PondHops; ++hop) {
            const test::RegionPoint next{at.x, at.y - HopTiles};
            EXPECT_TRUE(walkMap.walkable(next));
            const std::pair<int, int> point = pointOf({next}, chosen);
            EXPECT_GE(point.first, 0) << "hop " << hop << " is not in view";
            if (point.first < 0) break;
            click(point);
            EXPECT_TRUE(arrives(next)) << "hop " << hop;
            at = next;
        }
        // A tile beyond the pond, the nearest the view shows: the straight
        // line to it crosses water and the route round is longer.
        std::vector<test::RegionPoint> beyond;
        for (std::int32_t ring = 6; ring <= 20; ++ring) {
            for (std::int32_t dx = -ring; dx <= ring; ++dx) {
                for (std::int32_t dy = -ring; dy <= ring; ++dy) {
                    const test::RegionPoint tile{at.x + dx, at.y + dy};
                    if (std::max(std::abs(dx), std::abs(dy)) != ring ||
                        !walkMap.walkable(tile) || !CrossesWater(sample->map, at, tile) ||
                        walkMap.route(at, tile).size() < static_cast<std::size_t>(ring) + 3)
                        continue;
                    beyond.push_back(tile);
                }
            }
        }
        const std::pair<int, int> farPoint = pointOf(beyond, far);
        EXPECT_GE(farPoint.first, 0) << "no tile beyond the pond is in view";
        if (farPoint.first >= 0) {
            click(farPoint);
            EXPECT_TRUE(arrives(far)) << far.x << ", " << far.y;
        }

        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<WalkSeam::app, WalkSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(world->GameServer().failures().empty())
        << ::testing::PrintToString(world->GameServer().failures());

    // The server's capture holds the tiles clicked.
    const std::vector<test::RegionPoint> targets = WalkTargets(world->GameServer());
    ASSERT_EQ(targets.size(), 2u + PondHops);
    EXPECT_EQ(targets[0], first);
    EXPECT_EQ(targets.back(), far);
    EXPECT_EQ(world->SampleWorldState().player, far);

    // The song sounded after the login and after the jingle; the jingle
    // began with its first note.
    const test::PcmRecording played = audio.Read();
    if (const char* path = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string writeError;
        EXPECT_TRUE(test::WriteWav(std::string(path) + ".walk.wav", played, writeError))
            << writeError;
    }
    ASSERT_GE(played.Frames(), endFrame + QueueFrames + SilenceFrames);
    EXPECT_GT(test::MeasureLevels(played, 0, {songFrame + QueueFrames, SilenceFrames}).peak, 0.01)
        << "no song after the login";
    EXPECT_GT(test::MeasureLevels(played, 0, {endFrame + QueueFrames, SilenceFrames}).peak, 0.01)
        << "no song after the jingle";
    const std::size_t onset = JingleOnset(played, jingleFrame, endFrame);
    const double jingleHz = test::MeasurePeakFrequency(
        played, 0, {onset, JingleNoteFrames}, JingleFirstNoteHz * 0.9, JingleFirstNoteHz * 1.1);
    RecordProperty("jingle_first_note_hz", std::to_string(jingleHz));
    EXPECT_NEAR(jingleHz, JingleFirstNoteHz, JingleFirstNoteHz * 0.01)
        << "onset " << onset << " (jingle " << jingleFrame << ", end " << endFrame << ")";
    // The bell at its pitch beside the start, its level falling with the
    // walk away.
    ASSERT_GE(played.Frames(), farFrame + QueueFrames + SilenceFrames);
    // The bell's loop is a steady tone.
    const double BellHz =
        test::FindSampleSoundEffect(test::SampleWorldIds::Sound::BellLoop)->lowestHz;
    const test::FrameSpan nearSpan{nearFrame + QueueFrames, SilenceFrames};
    const test::FrameSpan farSpan{farFrame + QueueFrames, SilenceFrames};
    const double bellHz = test::MeasurePeakFrequency(played, 0, nearSpan, BellHz * 0.9, BellHz * 1.1);
    RecordProperty("bell_hz", std::to_string(bellHz));
    EXPECT_NEAR(bellHz, BellHz, BellHz * 0.01);
    const double nearLevel = test::MeasureLevels(played, 0, nearSpan).rms;
    const double farLevel = test::MeasureLevels(played, 0, farSpan).rms;
    RecordProperty("bell_near_rms", std::to_string(nearLevel));
    RecordProperty("bell_far_rms", std::to_string(farLevel));
    EXPECT_GT(nearLevel, 0.005);
    EXPECT_LT(farLevel, nearLevel / 4);
    const std::lock_guard lock(observed.mutex);
    // Every tile the client's player stood on was walkable: round the
    // pond, not through it.
    for (const test::RegionPoint& tile : observed.visited)
        EXPECT_TRUE(walkMap.walkable(tile)) << tile.x << ", " << tile.y;
    // While it moved, its movement sequence was the walk.
    EXPECT_GT(observed.movingTicks, 0);
    EXPECT_GE(observed.walkingTicks * 10, observed.movingTicks * 9)
        << observed.walkingTicks << " of " << observed.movingTicks;
}

// The title's song as a new user hears it, through SDL's disk driver: the
// title plays it from the start, its first note the flute's A (note 69) over
// the strings and the bass, heard at its pitch within 1 %; the mute button's
// click silences it. In a window taller than the title area (a new
// install's is 800 x 600) the title fills every row, its bottom bar on the
// window's bottom.
constexpr double TitleFirstNoteHz = 440.0;
// The rows the title's layout takes; a new install's window is taller.
constexpr std::int32_t TitleAreaHeight = 503;
// The flames' heat rises a row a 20 ms cycle through their 256 rows.
constexpr auto FlameRise = 6s;

struct TitleSongObserved {
    std::mutex mutex;
    test::TitleView title;
    std::pair<int, int> mutePoint{-1, -1};
    bool muted = false;
    std::int32_t bottom = 0;
    std::int32_t canvasHeight = 0;
};

class TitleSongClient final : public tarnwick::Client {
public:
    TitleSongClient(ErrorReporter& reporter, TitleSongObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        // The mute button's middle: 35 pixels square at the bottom bar.
        const tarnwick::LoginScreen& title = loginScreen();
        m_observed.mutePoint = {
            test::WindowCoordinate(canvasViewport(), title.titleLeft + 727, true),
            test::WindowCoordinate(canvasViewport(), title.bottom() - 37, false)};
        if (tarnwick::ClientPreferences* const preferences = clientPreferences())
            m_observed.muted = preferences->muteTitleScreen().value();
        m_observed.bottom = title.bottom();
        m_observed.canvasHeight = canvasViewport().CanvasHeight();
    }

private:
    TitleSongObserved& m_observed;
};

using TitleSongSeam = test::TrialSeam<TitleSongClient, TitleSongObserved>;

TEST(SampleWorldTrial, TheTitlePlaysItsSongAndTheMuteButtonSilencesIt) {
    test::ApplicationEnvironment environment;
    const test::DiskDriverRecording audio;
    std::string error;
    auto world = StartSampleWorld(false, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    TitleSongObserved observed;
    TitleSongSeam::reporter = &reporter;
    TitleSongSeam::observed = &observed;
    const auto look = test::LockedReader(observed);
    const auto view = [&] { return look([](TitleSongObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(TitleSongSeam::app, event); };
    test::FrameSpan firstNote;
    std::size_t mutedFrame = 0;
    Capture title;
    std::thread watcher([&] {
        const test::TitleRoad road(post, view);
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        // The song's first note, once the recording holds its opening.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            const test::PcmRecording played = audio.Read();
            const test::FrameSpan sounding = test::SoundingSpan(played, SongThreshold);
            firstNote = {sounding.start, FirstNoteFrames};
            return sounding.frames > 0 && played.Frames() >= firstNote.End();
        })) << "the title played nothing";
        // A capture kept for a page waits for the flames to reach their
        // height. They never hold still: the first capture that shows
        // every row.
        if (std::getenv("MRTH_TRIAL_CAPTURE") != nullptr) std::this_thread::sleep_for(FlameRise);
        title = CaptureNow(TitleSongSeam::app);
        for (int attempt = 0;
             attempt < CaptureAttempts && (!title.captured || BlackRows(title) != 0); ++attempt) {
            std::this_thread::sleep_for(100ms);
            title = CaptureNow(TitleSongSeam::app);
        }

        const auto [mx, my] = look([](TitleSongObserved& o) { return o.mutePoint; });
        EXPECT_FALSE(look([](TitleSongObserved& o) { return o.muted; }));
        post(test::MotionEvent(0, mx, my));
        post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, mx, my));
        post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, mx, my));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](TitleSongObserved& o) { return o.muted; });
        })) << "the click did not mute the title";
        mutedFrame = audio.Read().Frames();
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return audio.Read().Frames() >= mutedFrame + QueueFrames + SilenceFrames;
        }));
        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<TitleSongSeam::app, TitleSongSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);

    ASSERT_TRUE(title.captured) << title.error;
    if (const char* path = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string writeError;
        EXPECT_TRUE(test::WritePng(std::string(path) + ".title.png", title.image, writeError))
            << writeError;
    }
    EXPECT_GT(title.canvasHeight, TitleAreaHeight) << "no taller than the title area";
    EXPECT_EQ(BlackRows(title), 0) << "rows of the title's window show nothing";
    EXPECT_EQ(look([](TitleSongObserved& o) { return o.bottom; }),
              look([](TitleSongObserved& o) { return o.canvasHeight; }));

    const test::PcmRecording played = audio.Read();
    const double firstHz =
        test::MeasurePeakFrequency(played, 0, firstNote, TitleFirstNoteHz * 0.9,
                                   TitleFirstNoteHz * 1.1);
    RecordProperty("title_first_note_hz", std::to_string(firstHz));
    EXPECT_NEAR(firstHz, TitleFirstNoteHz, TitleFirstNoteHz * 0.01);
    // Before the click the song sounded; after it (and the output's
    // queue) nothing does.
    EXPECT_GT(test::MeasureLevels(played, 0, firstNote).peak, 0.01);
    const test::FrameSpan after{mutedFrame + QueueFrames, SilenceFrames};
    ASSERT_GE(played.Frames(), after.End());
    for (std::int32_t channel = 0; channel < 2; ++channel)
        EXPECT_LT(test::MeasureLevels(played, channel, after).peak, 0.001) << channel;
}

// The highlight button in the chat box, tried twice with one user
// folder. Signed in with a password, the first run clicks the button: the
// villager gains its outline and the tile its fill, in the view and on the
// minimap, and the window matches its golden; the close saves the
// Highlights files. The second run only signs in: the files bring both
// back and the window matches the same golden.
using Highlights = test::SampleWorldIds::Highlights;
constexpr const char* HighlightsGoldenPath =
    "/projects/vethraclient/tests/golden/samplehighlights.png";

struct HighlightsObserved {
    std::mutex mutex;
    bool welcomeShown = false;
    std::int32_t settledFrames = 0;
    bool villagerOutlined = false;
    bool tileMarked = false;
    // What the store holds: the villager's type and the tile in the slot,
    // and the slot's NPC style.
    bool stored = false;
    bool styled = false;
    std::pair<int, int> buttonPoint{-1, -1};
};

class HighlightsClient final : public tarnwick::Client {
public:
    HighlightsClient(ErrorReporter& reporter, HighlightsObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void init(WindowInput& input) override {
        Client::init(input);
        AskForTrialWindow(*this);
    }
    void tick() override {
        if (gameState() == GameStateLoadingRegion) SetLcgSeed(RegionSeed);
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = "Highlight Player";
            loginInput().password = "highlight secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "Highlight Player", "highlight secret");
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        Client::tick();
        // The palette's jitter from the seed too, as the screen trial has it.
        if (!m_paletteSeeded && gameState() == GameStateLoggingIn) {
            SetLcgSeed(RegionSeed);
            tarnwick::Rasteriser3D::setBrightness(clientPreferences()->brightnessExponent());
            m_paletteSeeded = true;
        }
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::lock_guard lock(m_observed.mutex);
        const tarnwick::ComponentHandle& lines = getComponent(Screen::id(Screen::ChatLines));
        m_observed.welcomeShown = lines && lines->children.size() == Screen::ChatLineCount &&
                                  lines->children.back() &&
                                  lines->children.back()->text == test::SampleWorldWelcome;
        // The button's interface is open in the chat box.
        const tarnwick::ComponentHandle& box = getComponent(Screen::id(Screen::ChatBox));
        const tarnwick::ComponentHandle& button = getComponent(Highlights::id(Highlights::Button));
        if (box && button) {
            m_observed.buttonPoint = {
                test::WindowCoordinate(canvasViewport(), box->x + button->x + button->width / 2,
                                       true),
                test::WindowCoordinate(canvasViewport(), box->y + button->y + button->height / 2,
                                       false)};
        }
        const std::shared_ptr<tarnwick::Npc> villager = getNpc(test::SampleWorldVillagerIndex);
        m_observed.villagerOutlined =
            villager && (villager->m_highlight.flags & tarnwick::SceneHighlight::OutlineModel) != 0 &&
            villager->m_highlight.outlineWidth != 0;
        const std::optional<tarnwick::SceneHighlight> tile =
            scene()->getTileMarker(0, Highlights::TileX, Highlights::TileY);
        m_observed.tileMarked = tile && tarnwick::HighlightStyle::marksTile(*tile);
        const tarnwick::HighlightStyle* style =
            highlightStore().getStyle(Highlights::Slot, tarnwick::HighlightKind::Npc);
        m_observed.styled = style != nullptr && style->isVisible();
        m_observed.stored =
            highlightStore().hasNpcHighlight(test::SampleWorldIds::Npc::Villager, Highlights::Slot);
        if (!villager || !villager->isVisible() || gameView().frameCounter == m_lastFrame) return;
        m_lastFrame = gameView().frameCounter;
        ++m_observed.settledFrames;
    }

private:
    HighlightsObserved& m_observed;
    bool m_loginStarted = false;
    bool m_paletteSeeded = false;
    std::int32_t m_lastFrame = -1;
};

// Runs as the screen trial's program (ScreenSeam::app): its captures read that.
using HighlightsSeam = test::TrialSeam<HighlightsClient, HighlightsObserved>;

// One run of the program: signed in and settled, press (when asked) the
// button until both highlights show, then the settled window once both
// show; the exit code.
int RunHighlights(test::LocalWorld& world, bool press, Capture& shown) {
    ErrorReporter reporter;
    HighlightsObserved observed;
    HighlightsSeam::reporter = &reporter;
    HighlightsSeam::observed = &observed;
    // The minimap's tint steps on from the last region built in the
    // process: each run starts from a fresh program's.
    tarnwick::floorTint() = tarnwick::FloorTint{};
    const auto look = test::LockedReader(observed);
    const auto post = [](SDL_Event event) { test::PostWindowEvent(ScreenSeam::app, event); };
    std::thread watcher([&] {
        post(test::MotionEvent(0, -40, -40));
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](HighlightsObserved& o) {
                return o.settledFrames >= SettledFrames && o.welcomeShown && o.buttonPoint.first >= 0;
            });
        })) << "never settled in the village";
        if (press) {
            EXPECT_FALSE(look([](HighlightsObserved& o) { return o.villagerOutlined || o.tileMarked; }))
                << "highlighted before the press";
            const auto [bx, by] = look([](HighlightsObserved& o) { return o.buttonPoint; });
            // The pointer comes in from outside: a few cycles to take it
            // before the press, and the press before the release.
            post(test::MotionEvent(0, bx, by));
            std::this_thread::sleep_for(200ms);
            post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, bx, by));
            std::this_thread::sleep_for(200ms);
            post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, bx, by));
            std::this_thread::sleep_for(200ms);
            post(test::MotionEvent(0, -40, -40));
        }
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            return look([](HighlightsObserved& o) { return o.villagerOutlined && o.tileMarked; });
        })) << (press ? "the press highlighted nothing" : "the files restored nothing")
            << look([](HighlightsObserved& o) {
                   return " (outlined " + std::to_string(o.villagerOutlined) + ", tile " +
                          std::to_string(o.tileMarked) + ", stored " + std::to_string(o.stored) +
                          ", styled " + std::to_string(o.styled) + ")";
               });
        shown = CaptureSettled([](const Capture&) { return true; });
        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<ScreenSeam::app, HighlightsSeam::MakeClient>(world.SettingsFile());
    watcher.join();
    return code;
}

TEST(SampleWorldTrial, TheHighlightButtonMarksTheVillagerAndATileAndANewLoginRestoresThem) {
    test::ApplicationEnvironment environment;
    std::string error;
    // The golden has the villager on its post: he strolls otherwise.
    auto world = StartSampleWorld(true, error);
    ASSERT_NE(world, nullptr) << error;

    Capture pressed;
    EXPECT_EQ(RunHighlights(*world, true, pressed), 0);
    ASSERT_TRUE(pressed.captured) << pressed.error;
    if (const char* path = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string writeError;
        EXPECT_TRUE(test::WritePng(std::string(path) + ".highlights.png", pressed.image, writeError))
            << writeError;
    }
    ExpectGolden(pressed, HighlightsGoldenPath);

    Capture restored;
    EXPECT_EQ(RunHighlights(*world, false, restored), 0);
    ASSERT_TRUE(restored.captured) << restored.error;
    ExpectGolden(restored, HighlightsGoldenPath);
}


// A session ended and a new one in one run of the program: "logout" at the
// console ends it and the player signs in again; "drop" has the server close
// the connection and the client reconnect. Each time the village settles,
// what the world holds is counted; the second session holds what the first
// did, nothing of the first one doubled or left over.
struct SessionCounts {
    std::int32_t players = 0;
    std::int32_t npcs = 0;
    std::int32_t npcSlots = 0;
    std::int32_t groundItems = 0;
    std::int32_t effects = 0;
    std::int32_t locations = 0;
    std::int32_t subInterfaces = 0;
    std::int32_t menuEntries = 0;
    std::int32_t sceneEntities = 0;
    bool operator==(const SessionCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SessionCounts& c) {
    return out << "players " << c.players << ", npcs " << c.npcs << " (" << c.npcSlots
               << " slots), ground items " << c.groundItems << ", effects " << c.effects
               << ", locations " << c.locations << ", sub-interfaces " << c.subInterfaces
               << ", menu entries " << c.menuEntries << ", scene entities " << c.sceneEntities;
}

struct SessionObserved {
    std::mutex mutex;
    std::vector<SessionCounts> sessions;
    std::int32_t logins = 0;
    bool ended = false;
};

class SessionClient final : public tarnwick::Client {
public:
    SessionClient(ErrorReporter& reporter, SessionObserved& observed, const char* ending)
        : Client(reporter), m_observed(observed), m_ending(ending) {}
    void init(WindowInput& input) override {
        Client::init(input);
        AskForTrialWindow(*this);
    }
    void tick() override {
        if (gameState() == GameStateLoadingRegion) SetLcgSeed(RegionSeed);
        test::OnlyEffectsSound(*this);
        if (gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr && m_logins < 2 && !m_signingIn) {
            loginInput().loginName = "Session Player";
            loginInput().password = "session secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "Session Player", "session secret");
            setGameState(GameStateLoggingIn);
            m_signingIn = true;
            ++m_logins;
        }
        Client::tick();
        if (gameState() != GameStateInGame) {
            // Settling starts again with the next session in the world.
            m_inGame = false;
            if (gameState() == GameStateTitleScreen) m_signingIn = false;
            return;
        }
        if (!m_inGame) {
            m_inGame = true;
            m_settledFrames = 0;
            m_counted = false;
        }
        const std::shared_ptr<tarnwick::Npc> villager = getNpc(test::SampleWorldVillagerIndex);
        if (m_counted || scene() == nullptr || !villager || !villager->isVisible()) return;
        if (gameView().frameCounter == m_lastFrame) return;
        m_lastFrame = gameView().frameCounter;
        if (++m_settledFrames < SettledFrames) return;
        m_counted = true;
        const SessionCounts counts = count();
        const std::lock_guard lock(m_observed.mutex);
        m_observed.sessions.push_back(counts);
        m_observed.logins = m_logins;
        // The first session ends; the second stays until the window closes.
        if (m_observed.sessions.size() == 1)
            EXPECT_EQ(sendConsoleCommand(m_ending), ConsoleSendResult::Sent);
        else
            m_observed.ended = true;
    }

private:
    SessionCounts count() {
        SessionCounts c;
        for (std::int32_t i = 0; i < 2048; ++i) c.players += getPlayer(i) != nullptr;
        for (std::int32_t i = 0; i < 65536; ++i) c.npcSlots += getNpc(i) != nullptr;
        c.npcs = npcCount();
        for (std::int32_t plane = 0; plane < 4; ++plane) {
            for (std::int32_t x = 0; x < 104; ++x) {
                for (std::int32_t y = 0; y < 104; ++y)
                    c.groundItems += static_cast<std::int32_t>(groundItems(plane, x, y).size());
            }
        }
        c.effects = static_cast<std::int32_t>(projectiles().size() + spotAnimations().size());
        c.locations = regionLocationCount();
        c.subInterfaces = static_cast<std::int32_t>(openSubInterfaces().size());
        if (const tarnwick::MiniMenu* const menu = miniMenu()) c.menuEntries = menu->entryCount();
        c.sceneEntities = scene()->entityCount();
        return c;
    }

    SessionObserved& m_observed;
    const char* m_ending;
    std::int32_t m_logins = 0;
    bool m_signingIn = false;
    bool m_inGame = false;
    bool m_counted = false;
    std::int32_t m_settledFrames = 0;
    std::int32_t m_lastFrame = -1;
};

struct SessionSeam {
    static inline SessionObserved* observed = nullptr;
    static inline ErrorReporter* reporter = nullptr;
    static inline const char* ending = nullptr;
    static std::unique_ptr<tarnwick::Client> MakeClient() {
        return std::make_unique<SessionClient>(*reporter, *observed, ending);
    }
};

TEST(SampleWorldTrial, ASecondSessionInOneRunHoldsWhatTheFirstDid) {
    struct Ending {
        const char* command;
        std::int32_t logins;
    };
    // A logout signs in anew; a dropped connection reconnects within the
    // session's login.
    for (const Ending ending : {Ending{"logout", 2}, Ending{"drop", 1}}) {
        SCOPED_TRACE(ending.command);
        test::ApplicationEnvironment environment;
        std::string error;
        auto world = StartSampleWorld(true, error);
        ASSERT_NE(world, nullptr) << error;
        ErrorReporter reporter;
        SessionObserved observed;
        SessionSeam::reporter = &reporter;
        SessionSeam::observed = &observed;
        SessionSeam::ending = ending.command;
        tarnwick::floorTint() = tarnwick::FloorTint{};
        const auto look = test::LockedReader(observed);
        const auto post = [](SDL_Event event) { test::PostWindowEvent(ScreenSeam::app, event); };
        std::thread watcher([&] {
            post(test::MotionEvent(0, -40, -40));
            EXPECT_TRUE(test::WaitUntil(TrialPatience * 2, [&] {
                return look([](SessionObserved& o) { return o.ended; });
            })) << "sessions settled: " << look([](SessionObserved& o) { return o.sessions.size(); });
            post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
        });
        const int code = test::RunTrialProgram<ScreenSeam::app, SessionSeam::MakeClient>(
            world->SettingsFile());
        watcher.join();
        EXPECT_EQ(code, 0);
        const std::lock_guard lock(observed.mutex);
        ASSERT_EQ(observed.sessions.size(), 2u);
        EXPECT_EQ(observed.logins, ending.logins);
        const SessionCounts& first = observed.sessions[0];
        EXPECT_GT(first.players, 0);
        EXPECT_GT(first.npcs, 0);
        EXPECT_GT(first.locations, 0);
        EXPECT_EQ(observed.sessions[1], first);
    }
}

}  // namespace
}  // namespace sampleworldtrial
}  // namespace mrth
