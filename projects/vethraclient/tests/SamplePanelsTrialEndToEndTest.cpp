// The side panel's third tab of the sample world as a new user meets it, in
// process under Xvfb: the program on the local world's settings file,
// signed in through the title, opens the tab; its friends page lists the
// friends, the friend channel and the clan channel once the clan's delta
// has added its member; its ranks page's button looks the player up and
// the page shows the sample ranks the world's game server answered; the
// trading page shows the player's offers, the offer list sorted by price and
// the coins' price once the world's price list has come. Each page, with
// the pointer away from the window and two captures the same, is compared
// with its golden within a few levels a channel (MRTH_UPDATE_GOLDEN=1
// rewrites them; MRTH_TRIAL_CAPTURE names a PNG file prefix the captures
// are written to as well).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/LcgRandom.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "localworld/SampleTradingPost.h"
#include "pixtestcard/TestCard.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"
#include "sampleworld/SampleWorldIds.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "testsupport/GoldenFile.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/GoldenCaptureSupport.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace samplepanelstrial {
namespace {

using namespace std::chrono_literals;
using Screen = test::SampleWorldIds::Screen;
using Panels = test::SampleWorldIds::Panels;

constexpr auto TrialPatience = 60s;
constexpr int CaptureAttempts = 40;
// Frames of the game view drawn before the first click.
constexpr std::int32_t SettledFrames = 20;
constexpr std::int32_t HiscoreLookupPacket = 95;
constexpr std::int32_t RegionSeed = 113;
constexpr std::int32_t PanelsTab = Screen::FirstTab + Screen::TabCount - 1;
constexpr const char* GoldenFolder = "/projects/vethraclient/tests/golden/";

// A window rectangle.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

struct PanelsObserved {
    std::mutex mutex;
    test::TitleView title;
    // Frames of the game view drawn in the game.
    std::int32_t frames = 0;
    bool panelsOpen = false;
    bool slotShown = false;
    std::int32_t shownPage = -1;
    // Window points: the tab, the page buttons, the lookup button.
    std::pair<int, int> tabPoint{-1, -1};
    std::pair<int, int> buttonPoints[Panels::PageCount];
    std::pair<int, int> lookupPoint{-1, -1};
    // The slot's place in the window.
    Area slot;
    std::vector<std::string> rows;  // every text of the panels by file
};

class PanelsClient final : public tarnwick::Client {
public:
    PanelsClient(ErrorReporter& reporter, PanelsObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        // The region's tint is random and the minimap shows it.
        if (gameState() == GameStateLoadingRegion) SetLcgSeed(RegionSeed);
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        if (gameState() != GameStateInGame) return;
        if (gameView().frameCounter != m_lastFrame) ++m_observed.frames;
        m_lastFrame = gameView().frameCounter;
        const tarnwick::ComponentHandle& side = getComponent(Screen::id(Screen::SidePanel));
        const tarnwick::ComponentHandle& tab = getComponent(Screen::id(PanelsTab));
        const tarnwick::ComponentHandle& slot = getComponent(Screen::id(Screen::PanelSlot));
        const tarnwick::ComponentHandle root = getComponent(Panels::id(Panels::Root));
        m_observed.panelsOpen = root && tab && !tab->hidden;
        if (!side || !tab || !slot || !root) return;
        m_observed.tabPoint = centre(side->x + tab->x, side->y + tab->y, tab->width, tab->height);
        m_observed.slotShown = !slot->hidden;
        const std::int32_t slotX = side->x + slot->x;
        const std::int32_t slotY = side->y + slot->y;
        const auto [left, top] = window(slotX, slotY);
        const auto [right, bottom] = window(slotX + slot->width, slotY + slot->height);
        m_observed.slot = {left, top, right - left, bottom - top};
        for (std::int32_t page = 0; page < Panels::PageCount; ++page) {
            const tarnwick::ComponentHandle button =
                getComponent(Panels::id(Panels::FirstButton + page));
            const tarnwick::ComponentHandle layer =
                getComponent(Panels::id(Panels::FirstPage + page));
            if (button)
                m_observed.buttonPoints[page] =
                    centre(slotX + button->x, slotY + button->y, button->width, button->height);
            if (layer && !layer->hidden) m_observed.shownPage = page;
        }
        const tarnwick::ComponentHandle ranks = getComponent(Panels::id(Panels::RanksPage));
        const tarnwick::ComponentHandle lookup = getComponent(Panels::id(Panels::LookupButton));
        if (ranks && lookup)
            m_observed.lookupPoint =
                centre(slotX + ranks->x + lookup->x, slotY + ranks->y + lookup->y, lookup->width,
                       lookup->height);
        m_observed.rows.assign(Panels::Count, std::string());
        for (std::int32_t file = 0; file < Panels::Count; ++file) {
            if (const tarnwick::ComponentHandle text = getComponent(Panels::id(file)))
                m_observed.rows[static_cast<std::size_t>(file)] = text->text;
        }
    }

private:
    std::pair<int, int> window(std::int32_t x, std::int32_t y) const {
        return {test::WindowCoordinate(canvasViewport(), x, true),
                test::WindowCoordinate(canvasViewport(), y, false)};
    }
    std::pair<int, int> centre(std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height) const {
        return window(x + width / 2, y + height / 2);
    }

    PanelsObserved& m_observed;
    std::int32_t m_lastFrame = -1;
};

using PanelsSeam = test::TrialSeam<PanelsClient, PanelsObserved>;

// Main thread: the area of the window as the X server shows it.
bool CaptureArea(Application& running, const Area& area, test::RgbaImage& out, std::string& error) {
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        error = "no window";
        return false;
    }
    test::KeepGlDriverLoaded();
    SDL_RaiseWindow(window->GlWindow().Sdl());
    test::RgbaImage whole;
    if (!test::CaptureWindow(window->GlWindow(), whole, error)) return false;
    if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 ||
        area.x + area.width > whole.width || area.y + area.height > whole.height) {
        error = "the area lies outside the window";
        return false;
    }
    out.width = area.width;
    out.height = area.height;
    out.pixels.resize(static_cast<std::size_t>(area.width) * area.height * 4);
    for (int y = 0; y < area.height; ++y) {
        const std::uint8_t* from = whole.At(area.x, area.y + y);
        std::copy(from, from + area.width * 4,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * area.width * 4);
    }
    return true;
}

// Captures of the area until two in a row are the same; the last one.
struct Capture {
    bool captured = false;
    std::string error;
    test::RgbaImage image;
};
Capture CaptureSettled(const Area& area) {
    Capture last;
    for (int attempt = 0; attempt < CaptureAttempts; ++attempt) {
        VethraClient* const app = PanelsSeam::app.load();
        if (app == nullptr) break;
        Capture shown;
        app->RunOnMainThreadAndWait([&](Application& running) {
            shown.captured = CaptureArea(running, area, shown.image, shown.error);
        });
        const bool same =
            shown.captured && last.captured && shown.image.pixels == last.image.pixels;
        last = std::move(shown);
        if (same) break;
        std::this_thread::sleep_for(100ms);
    }
    return last;
}

// The capture against its golden (GL tolerance).
void ExpectGolden(const Capture& shown, const std::string& name) {
    ASSERT_TRUE(shown.captured) << name << ": " << shown.error;
    if (const char* prefix = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string error;
        EXPECT_TRUE(test::WritePng(std::string(prefix) + name, shown.image, error)) << error;
    }
    test::ExpectGpuGolden(shown.image, GoldenFolder + name);
}

TEST(SamplePanelsTrial, TheThirdTabShowsFriendsRanksAndTheTradingPost) {
    test::ApplicationEnvironment environment;
    std::string error;
    test::LocalWorld::Options options;
    options.content = test::LocalWorld::Content::SampleWorld;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    PanelsObserved observed;
    PanelsSeam::reporter = &reporter;
    PanelsSeam::observed = &observed;
    const auto look = test::LockedReader(observed);
    const auto row = [&](std::int32_t file) {
        return look([file](PanelsObserved& o) {
            return static_cast<std::size_t>(file) < o.rows.size()
                       ? o.rows[static_cast<std::size_t>(file)]
                       : std::string();
        });
    };
    const auto view = [&] { return look([](PanelsObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(PanelsSeam::app, event); };
    const auto click = [&](std::pair<int, int> point) {
        post(test::MotionEvent(0, point.first, point.second));
        post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, point.first, point.second));
        post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, point.first, point.second));
    };
    // The pointer leaves the window before a capture: nothing shows it.
    const auto captureSlot = [&] {
        post(test::MotionEvent(0, -40, -40));
        return CaptureSettled(look([](PanelsObserved& o) { return o.slot; }));
    };
    const auto showPage = [&](std::int32_t page) {
        click(look([page](PanelsObserved& o) { return o.buttonPoints[page]; }));
        return test::WaitUntil(TrialPatience, [&] {
            return look([page](PanelsObserved& o) { return o.shownPage == page; });
        });
    };
    const test::TitleRoad road(post, view);
    Capture friends, ranks, trade;
    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        post(test::MotionEvent(0, -40, -40));
        const bool open = test::WaitUntil(TrialPatience, [&] {
            return look(
                [](PanelsObserved& o) { return o.panelsOpen && o.frames >= SettledFrames; });
        });
        EXPECT_TRUE(open) << "game state " << view().gameState;
        if (open) {
            click(look([](PanelsObserved& o) { return o.tabPoint; }));
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                return look([](PanelsObserved& o) { return o.slotShown && o.shownPage == 0; });
            })) << "the tab shows no panels";
            // The clan's second member comes with its delta.
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                return row(Panels::FirstClanRow + 1).rfind("Bram", 0) == 0 &&
                       !row(Panels::FirstFriendRow + 1).empty();
            })) << row(Panels::ClanTitle);
            friends = captureSlot();

            EXPECT_TRUE(showPage(2)) << "no ranks page";
            click(look([](PanelsObserved& o) { return o.lookupPoint; }));
            EXPECT_TRUE(
                test::WaitUntil(TrialPatience, [&] { return row(Panels::StateLine) == "State 2"; }))
                << row(Panels::StateLine) << " " << row(Panels::OverallLine);
            ranks = captureSlot();

            EXPECT_TRUE(showPage(1)) << "no trading page";
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                return row(Panels::PriceLine).find(" each") != std::string::npos;
            })) << row(Panels::PriceLine);
            trade = captureSlot();
        }
        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<PanelsSeam::app, PanelsSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);

    // The lookup the button sent, as the server's capture decodes it.
    std::vector<test::DecodedClientPacket> lookups;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets()) {
        if (packet.type == HiscoreLookupPacket)
            lookups.push_back(test::DecodeClientPacket(packet.type, packet.body));
    }
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].error, "");
    EXPECT_EQ(lookups[0].text("name"), test::LocalWorld::AccountName);
    EXPECT_EQ(lookups[0].number("number"), 1);
    EXPECT_EQ(lookups[0].number("table"), Panels::HiscoreTable) << "table 0's code";

    ExpectGolden(friends, "samplefriends.png");
    ExpectGolden(ranks, "sampleranks.png");
    ExpectGolden(trade, "sampletrade.png");
}

}  // namespace
}  // namespace samplepanelstrial
}  // namespace mrth
