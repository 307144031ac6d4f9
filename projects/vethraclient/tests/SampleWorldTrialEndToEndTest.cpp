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

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiocapture/DiskDriverRecording.h"
#include "cachebuilder/HuffmanLengths.h"
#include "core/LcgRandom.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "pixtestcard/TestCard.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "testsupport/GoldenFile.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace sampleworldtrial {
namespace {

using namespace std::chrono_literals;
using Screen = test::SampleWorldIds::Screen;

constexpr auto TrialPatience = 120s;
constexpr std::int32_t LocalIndex = 1;
// Frames of the game view drawn with everyone in it before the capture.
constexpr std::int32_t SettledFrames = 20;
constexpr int CaptureAttempts = 40;
constexpr std::int32_t PublicChatPacket = 16;
constexpr const char* Typed = "hello";
// The window after the resize: taller, as far as the test display (1280 x
// 1024) shows a whole window; from the display's corner.
constexpr int ResizedWidth = 1280;
constexpr int ResizedHeight = 960;
constexpr const char* GoldenPath = "/projects/vethraclient/tests/golden/samplescreen.png";
constexpr std::int32_t RegionSeed = 113;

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
    void tick() override {
        // The region's floor tint is drawn at random, and the minimap shows
        // it: a region built from one seed looks the same every run.
        if (gameState() == GameStateLoadingRegion) SetLcgSeed(RegionSeed);
        Client::tick();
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
        if (anchors.middleX >= 0)
            m_observed.villagerPoint =
                window(view.viewX + anchors.middleX, view.viewY + anchors.middleY);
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
};

std::atomic<VethraClient*> s_screenApp{nullptr};
ErrorReporter* s_screenReporter = nullptr;
ScreenObserved* s_screenObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeScreenClient() {
    return std::make_unique<ScreenClient>(*s_screenReporter, *s_screenObserved);
}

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
        VethraClient* const app = s_screenApp.load();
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

std::vector<std::uint32_t> Argb(const test::RgbaImage& image) {
    std::vector<std::uint32_t> pixels(image.pixels.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        pixels[i] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return pixels;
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
    test::LocalWorld::Options options;
    options.content = test::LocalWorld::Content::SampleWorld;
    // The golden capture wants the villager on its post.
    options.villagerStill = true;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    ScreenObserved observed;
    s_screenReporter = &reporter;
    s_screenObserved = &observed;
    const auto look = [&](auto read) {
        const std::lock_guard lock(observed.mutex);
        return read(observed);
    };
    const auto view = [&] { return look([](ScreenObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(s_screenApp, event); };
    const test::TitleRoad road(post, view);
    Capture first;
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
                       o.skillsArrived;
            });
        });
        EXPECT_TRUE(settled) << "game state " << view().gameState;
        // All before the chime was silence.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            chime = audio.SoundAfter(0);
            return chime.has_value();
        })) << "no chime once the village loaded";
        if (settled) first = CaptureSettled([](const Capture&) { return true; });
        viewHeightBefore = look([](ScreenObserved& o) { return o.viewHeight; });

        // The pointer on the villager: the menu names it and its option.
        const auto [px, py] = look([](ScreenObserved& o) { return o.villagerPoint; });
        EXPECT_GE(px, 0) << "the villager is not in view";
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
        if (VethraClient* const app = s_screenApp.load()) {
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
    const int code = test::RunTrialProgram<s_screenApp, MakeScreenClient>(world->SettingsFile());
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
    const std::vector<std::uint32_t> shown = Argb(first.image);
    const std::vector<std::uint8_t> png =
        test::ArgbPng(first.image.width, first.image.height, shown);
    const std::string path = std::string(MRTH_SOURCE_DIR) + GoldenPath;
    const std::string file = test::GoldenText(path, std::string(png.begin(), png.end()));
    ASSERT_FALSE(file.empty()) << path;
    const std::vector<std::uint32_t> golden = test::PngArgb(
        std::vector<std::uint8_t>(file.begin(), file.end()), first.image.width, first.image.height);
    ASSERT_EQ(golden.size(), shown.size()) << path;
    for (const std::string& fault : test::GpuGoldenFaults(golden, first.image))
        ADD_FAILURE() << fault;

    ASSERT_TRUE(resized.captured) << resized.error;
    EXPECT_EQ(resized.canvasHeight, ResizedHeight);
    EXPECT_EQ(BlackRows(resized), 0);
}

}  // namespace
}  // namespace sampleworldtrial
}  // namespace mrth
