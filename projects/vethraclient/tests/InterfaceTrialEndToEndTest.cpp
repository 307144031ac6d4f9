// The interface trial as a player meets it, in process under Xvfb: the local
// world's peers on loopback, the program started with their settings file,
// a login to the world's game server through the title's widgets (its
// platform sign-in refused, the name and password typed and "Login"
// clicked), then mouse events pushed at the window. The builder's sample
// interface is open after the login: a click on its button runs the
// assembled onClick script that writes the status text, its item dragged
// onto the drop target reaches the server's capture, and the text field
// its on-load script made takes typing, a Shift+Left selection and a copy
// and paste of "é€" through the desktop's clipboard.
// With the player's "DisplayFps" on, the window shows the world's view and
// the debug overlay's yellow "Fps:" and "Mem:" lines over it.
// The audio output plays into SDL's disk driver: the chime the server
// sends once the region has loaded sounds at its pitch, and so does the
// click of the button's script after the press.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audiocapture/DiskDriverRecording.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/SampleScripts.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/WindowCapture.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

constexpr auto TrialPatience = 60s;
constexpr std::int32_t DropPacket = 53;
// The overlay's lines cover more pixels than this when shown.
constexpr int ShownYellow = 10;
// A sound's pitch within 2 %.
constexpr double PitchTolerance = 0.02;

// A window point for each canvas point the test aims at, and what the
// logic thread saw, published at each tick.
struct TrialObserved {
    std::mutex mutex;
    bool inGame = false;
    bool interfaceOpen = false;
    std::string statusText;
    std::string fieldText;  // UTF-8
    bool menuOpen = false;
    bool dragArmed = false;  // pressed on a draggable component
    bool dragStarted = false;
    std::int32_t dropTarget = -1;  // under the pointer while dragging, -1 none
    std::uint64_t ticks = 0;
    std::vector<std::string> menuRows;  // top to bottom while open
    std::string seen;                   // for a failure's message
    // Where the last frame drew the game view (-1 none), and the debug
    // overlay's canvas rectangle.
    std::int32_t gameViewX = -1;
    std::int32_t gameViewY = -1;
    std::int32_t overlayX = 0;
    std::int32_t overlayY = 0;
    std::int32_t overlayWidth = 0;
    std::int32_t overlayHeight = 0;
    std::vector<std::pair<int, int>> windowPoints;
    test::TitleView title;
};

struct CanvasPoint {
    std::int32_t x;
    std::int32_t y;
};

// Button, item and drop target centres in the sample interface (its root
// at the canvas origin), and a point inside the script-made text field.
const std::vector<CanvasPoint> TrialTargets{
    {380, 20}, {370, 70}, {440, 80}, {test::SampleFieldX + 20, test::SampleFieldY + 8},
    {24, 14},  {600, 400}};
constexpr const char* EuroText = "\xC3\xA9\xE2\x82\xAC";  // "é€"

using test::WindowCoordinate;

class TrialClient final : public tarnwick::Client {
public:
    TrialClient(ErrorReporter& reporter, TrialObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        test::OnlyEffectsSound(*this);
        Client::tick();
        // The player's "DisplayFps" preference, on once in game.
        if (!m_fpsOn && gameState() == GameStateInGame && clientPreferences() != nullptr) {
            (void)clientPreferences()->displayFps().set(true, tarnwick::Notify::Yes);
            m_fpsOn = true;
        }
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        m_observed.inGame = gameState() == GameStateInGame;
        const tarnwick::ComponentHandle& status = getComponent(test::SampleStatusFile);
        m_observed.interfaceOpen =
            m_observed.inGame && rootInterface() == test::LocalWorld::SampleInterface && status;
        if (status) m_observed.statusText = status->text;
        m_observed.gameViewX = interfaceFrameState().gameViewX;
        m_observed.gameViewY = interfaceFrameState().gameViewY;
        if (const tarnwick::ComponentHandle& overlay = getComponent(test::SampleOverlayFile)) {
            m_observed.overlayX = overlay->x;
            m_observed.overlayY = overlay->y;
            m_observed.overlayWidth = overlay->width;
            m_observed.overlayHeight = overlay->height;
        }
        const tarnwick::ComponentHandle& root =
            getComponent(test::LocalWorld::SampleInterface << 16);
        if (m_observed.interfaceOpen && root &&
            root->children.size() > static_cast<std::size_t>(test::SampleFieldChild)) {
            const tarnwick::ComponentHandle& field =
                root->children[static_cast<std::size_t>(test::SampleFieldChild)];
            if (field && field->textField) m_observed.fieldText = field->textField->textUtf8();
        }
        m_observed.dragArmed = interfaceDrag().dragged != nullptr;
        m_observed.dragStarted = interfaceDrag().started;
        const tarnwick::ComponentHandle& dropTarget = interfaceDrag().dropTarget;
        m_observed.dropTarget = dropTarget ? dropTarget->id : -1;
        m_observed.ticks = tickCount();
        const tarnwick::MiniMenu* const menu = miniMenu();
        m_observed.menuOpen = menu != nullptr && menu->isOpen();
        m_observed.menuRows.clear();
        if (m_observed.menuOpen) {
            for (std::int32_t i = menu->entryCount() - 1; i >= 0; --i)
                m_observed.menuRows.push_back(menu->rowText(i));
        }
        const tarnwick::ComponentHandle& button = getComponent(test::SampleButtonFile);
        m_observed.seen = "pointer " + std::to_string(gestureHandler().hoverX()) + "," +
                          std::to_string(gestureHandler().hoverY());
        if (button)
            m_observed.seen += " button " + std::to_string(button->x) + "," +
                               std::to_string(button->y) + " " + std::to_string(button->width) +
                               "x" + std::to_string(button->height);
        m_observed.windowPoints.clear();
        for (const CanvasPoint& point : TrialTargets)
            m_observed.windowPoints.emplace_back(
                WindowCoordinate(canvasViewport(), point.x, true),
                WindowCoordinate(canvasViewport(), point.y, false));
    }

private:
    TrialObserved& m_observed;
    bool m_fpsOn = false;
};

// Pixels of the debug text's yellow inside the canvas rectangle as the
// window shows it (main thread only); -1 when the window cannot be read.
int ShownYellowPixels(Application& running, int x, int y, int width, int height,
                      std::string& error) {
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        error = "no window";
        return -1;
    }
    test::KeepGlDriverLoaded();
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    if (frame.canvasWidth <= 0 || frame.canvasHeight <= 0) return 0;
    test::RgbaImage image;
    if (!test::CaptureWindow(window->GlWindow(), image, error)) return -1;
    const double scaleX = static_cast<double>(frame.displayWidth) / frame.canvasWidth;
    const double scaleY = static_cast<double>(frame.displayHeight) / frame.canvasHeight;
    const int left = frame.originX + static_cast<int>(x * scaleX);
    const int top = frame.originY + static_cast<int>(y * scaleY);
    const int right = std::min(image.width, frame.originX + static_cast<int>((x + width) * scaleX));
    const int bottom =
        std::min(image.height, frame.originY + static_cast<int>((y + height) * scaleY));
    int count = 0;
    for (int py = std::max(top, 0); py < bottom; ++py) {
        for (int px = std::max(left, 0); px < right; ++px) {
            const std::uint8_t* const pixel = image.At(px, py);
            if (pixel[0] > 0xE0 && pixel[1] > 0xE0 && pixel[2] < 0x40) ++count;
        }
    }
    // Another window may cover this one, and a covered part reads as that
    // window: raised, the next frame shows here.
    if (count <= ShownYellow) SDL_RaiseWindow(window->GlWindow().Sdl());
    return count;
}

std::atomic<VethraClient*> s_trialApp{nullptr};
ErrorReporter* s_trialReporter = nullptr;
TrialObserved* s_trialObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeTrialClient() {
    return std::make_unique<TrialClient>(*s_trialReporter, *s_trialObserved);
}

bool WaitUntil(const std::function<bool()>& done) {
    return test::WaitUntil(TrialPatience, done);
}

void PostEvent(SDL_Event event) {
    test::PostWindowEvent(s_trialApp, event);
}

TEST(InterfaceTrialEndToEnd, ButtonScriptWritesTextAndDropReachesTheServer) {
    test::ApplicationEnvironment environment;
    const test::DiskDriverRecording audio;
    std::string error;
    // The game server does not know the platform account: the player
    // signs in with the name and password instead.
    test::LocalWorld::Options options;
    options.steamAccountLinked = false;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    TrialObserved observed;
    s_trialReporter = &reporter;
    s_trialObserved = &observed;
    const auto windowPoint = [&](std::size_t target) {
        const std::lock_guard lock(observed.mutex);
        return observed.windowPoints.at(target);
    };
    const auto status = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.statusText;
    };
    const auto pause = [] { std::this_thread::sleep_for(200ms); };

    const auto titleView = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.title;
    };
    const test::TitleRoad title(PostEvent, titleView);
    std::optional<test::FrameSpan> chime;
    std::optional<test::FrameSpan> click;
    std::size_t pressFrame = 0;

    std::thread watcher([&] {
        // Through the title: the platform sign-in ends as invalid
        // credentials, "Try again" opens the form, the player types.
        EXPECT_TRUE(title.SignInWithSteam()) << titleView().lines;
        EXPECT_TRUE(title.WaitForState(tarnwick::LoginScreen::InvalidCredentialsState))
            << titleView().lines;
        title.Click(test::TryAgainButton);
        EXPECT_TRUE(title.WaitForState(tarnwick::LoginScreen::LoginFormState))
            << titleView().lines;
        EXPECT_TRUE(title.LogInWithPassword(test::LocalWorld::AccountName,
                                            test::LocalWorld::AccountPassword))
            << titleView().lines;
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.interfaceOpen;
        })) << "never in game with the sample interface open";
        EXPECT_EQ(status(), "Not pressed");
        // The chime has played out before the press: all before it was
        // silence.
        EXPECT_TRUE(WaitUntil([&] {
            chime = audio.SoundAfter(0);
            return chime.has_value();
        })) << "no chime after the region loaded";
        pressFrame = audio.Read().Frames();

        const auto [buttonX, buttonY] = windowPoint(0);
        PostEvent(test::MotionEvent(0, buttonX, buttonY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, buttonX, buttonY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, buttonX, buttonY));
        EXPECT_TRUE(WaitUntil([&] { return status() == "Pressed"; }))
            << status() << " at window " << buttonX << "," << buttonY << "; " << [&] {
                   const std::lock_guard lock(observed.mutex);
                   return observed.seen;
               }();
        EXPECT_TRUE(WaitUntil([&] {
            click = audio.SoundAfter(pressFrame);
            return click.has_value();
        })) << "no click after the press";

        const auto [itemX, itemY] = windowPoint(1);
        const auto [dropX, dropY] = windowPoint(2);
        PostEvent(test::MotionEvent(0, itemX, itemY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, itemX, itemY));
        // The press must reach a cycle of its own before the pointer moves
        // off the item.
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.dragArmed;
        })) << "the press never took the item";
        PostEvent(test::MotionEvent(0, (itemX + dropX) / 2, (itemY + dropY) / 2));
        // Held past the item's dead time: on a loaded machine the logic
        // thread may take the move late, so wait until it has seen it.
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.dragStarted;
        })) << "the item never started to drag";
        // The drop lands where the pointer is in the release's cycle. A window
        // coming or going over the display's own pointer reports it as a move
        // of ours, which the drag follows: the move is posted again each tick
        // until the logic thread finds the drop target under the pointer, and
        // once more with the release.
        std::uint64_t movedAt = 0;
        EXPECT_TRUE(WaitUntil([&] {
            std::uint64_t ticks = 0;
            {
                const std::lock_guard lock(observed.mutex);
                if (observed.dragArmed && observed.dropTarget == test::SampleDropTargetFile)
                    return true;
                ticks = observed.ticks;
            }
            if (ticks != movedAt) {
                movedAt = ticks;
                PostEvent(test::MotionEvent(0, dropX, dropY));
            }
            return false;
        })) << "the drop target never came under the pointer; "
            << [&] {
                   const std::lock_guard lock(observed.mutex);
                   return observed.seen;
               }();
        PostEvent(test::MotionEvent(0, dropX, dropY));
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, dropX, dropY));
        EXPECT_TRUE(world->GameServer().waitForClientPacket(DropPacket, 60000));

        // The script-made field: focus it, type, paste "é€" from the desktop,
        // select it with Shift+Left twice, copy it, paste it at the end.
        const auto fieldText = [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.fieldText;
        };
        const auto key = [&](SDL_Scancode code, Uint16 mod) {
            PostEvent(test::KeyEvent(SDL_KEYDOWN, 0, code, mod));
            pause();
            PostEvent(test::KeyEvent(SDL_KEYUP, 0, code, mod));
            pause();
        };
        const auto chord = [&](SDL_Scancode modifier, Uint16 mod, SDL_Scancode code) {
            PostEvent(test::KeyEvent(SDL_KEYDOWN, 0, modifier, mod));
            pause();
            key(code, mod);
            PostEvent(test::KeyEvent(SDL_KEYUP, 0, modifier, KMOD_NONE));
            pause();
        };
        const auto [fieldX, fieldY] = windowPoint(3);
        PostEvent(test::MotionEvent(0, fieldX, fieldY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, fieldX, fieldY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, fieldX, fieldY));
        pause();
        PostEvent(test::TextEvent(0, "ab"));
        EXPECT_TRUE(WaitUntil([&] { return fieldText() == "ab"; })) << fieldText();
        if (VethraClient* const app = s_trialApp.load()) {
            app->RunOnMainThread([](Application&) { (void)SDL_SetClipboardText(EuroText); });
        }
        pause();
        chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_V);
        EXPECT_TRUE(WaitUntil([&] { return fieldText() == std::string("ab") + EuroText; }))
            << fieldText();
        if (VethraClient* const app = s_trialApp.load()) {
            app->RunOnMainThread([](Application&) { (void)SDL_SetClipboardText("stale"); });
        }
        PostEvent(test::KeyEvent(SDL_KEYDOWN, 0, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
        pause();
        key(SDL_SCANCODE_LEFT, KMOD_LSHIFT);
        key(SDL_SCANCODE_LEFT, KMOD_LSHIFT);
        PostEvent(test::KeyEvent(SDL_KEYUP, 0, SDL_SCANCODE_LSHIFT, KMOD_NONE));
        pause();
        chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_C);
        key(SDL_SCANCODE_END, KMOD_NONE);
        chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_V);
        EXPECT_TRUE(WaitUntil([&] {
            return fieldText() == std::string("ab") + EuroText + EuroText;
        })) << fieldText();

        // A right click on the lever opens the menu with its options; a
        // click far outside it closes it without running one.
        const auto [leverX, leverY] = windowPoint(4);
        PostEvent(test::MotionEvent(0, leverX, leverY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, leverX, leverY));
        // The menu opens while the button is held. Under load a press and
        // its release could land in one cycle, which is no press at all. Its
        // rows are read as it opens: on a display shared with other tests,
        // a window raised elsewhere can move the desktop's own pointer over
        // this one, far from the menu, which closes it.
        std::vector<std::string> rows;
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            rows = observed.menuRows;
            return observed.menuOpen;
        })) << "no menu after a right click";
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Pull <col=ff9040>Lever"), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Cancel"), rows.end());
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_RIGHT, leverX, leverY));
        pause();
        const auto [awayX, awayY] = windowPoint(5);
        PostEvent(test::MotionEvent(0, awayX, awayY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, awayX, awayY));
        pause();
        PostEvent(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, awayX, awayY));
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            return !observed.menuOpen;
        })) << "the menu stayed open";

        // With "DisplayFps" on, the world's view and the debug overlay's
        // "Fps:" and "Mem:" lines in yellow over it, as the window shows them.
        EXPECT_TRUE(WaitUntil([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.gameViewX >= 0 && observed.gameViewY >= 0;
        })) << "the game view was never drawn";
        int overlayX = 0;
        int overlayY = 0;
        int overlayWidth = 0;
        int overlayHeight = 0;
        {
            const std::lock_guard lock(observed.mutex);
            overlayX = observed.overlayX;
            overlayY = observed.overlayY;
            overlayWidth = observed.overlayWidth;
            overlayHeight = observed.overlayHeight;
        }
        EXPECT_GT(overlayWidth, 0);
        std::string captureError;
        int yellow = 0;
        EXPECT_TRUE(WaitUntil([&] {
            VethraClient* const app = s_trialApp.load();
            if (app == nullptr) return false;
            auto counted = std::make_shared<std::atomic<int>>(-2);
            auto reason = std::make_shared<std::string>();
            app->RunOnMainThread([=](Application& running) {
                std::string why;
                const int n =
                    ShownYellowPixels(running, overlayX, overlayY, overlayWidth, overlayHeight, why);
                *reason = why;
                *counted = n;
            });
            if (!test::WaitUntil(5s, [&] { return counted->load() != -2; })) return false;
            yellow = counted->load();
            captureError = *reason;
            return yellow > ShownYellow;
        })) << "yellow pixels " << yellow << " " << captureError;

        PostEvent(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const std::string settings = world->SettingsFile();
    const int code = test::RunTrialProgram<s_trialApp, MakeTrialClient>(settings);
    watcher.join();
    EXPECT_EQ(code, 0);

    // The two sounds at their pitches.
    const test::PcmRecording played = audio.Read();
    ASSERT_TRUE(chime.has_value());
    ASSERT_TRUE(click.has_value());
    EXPECT_GT(click->start, chime->End());
    const double chimeHz = test::MeasureFrequency(played, 0, *chime);
    const double clickHz = test::MeasureFrequency(played, 0, *click);
    RecordProperty("chime_hz", std::to_string(chimeHz));
    RecordProperty("click_hz", std::to_string(clickHz));
    EXPECT_NEAR(chimeHz, test::ChimeHz, test::ChimeHz * PitchTolerance);
    EXPECT_NEAR(clickHz, test::ClickHz, test::ClickHz * PitchTolerance);

    // The server read the platform's token first, then what was typed.
    const std::vector<test::DecodedLoginBlock> blocks = world->GameServer().blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].credentialKind, test::LocalWorld::ProviderTokenKind);
    EXPECT_EQ(blocks[1].credentialKind, 0);
    EXPECT_EQ(blocks[1].loginName, test::LocalWorld::AccountName);
    EXPECT_EQ(blocks[1].secret, test::LocalWorld::AccountPassword);

    // The server's capture: exactly one drop, naming both components.
    std::vector<test::ClientPacketRecord> drops;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets())
        if (packet.type == DropPacket) drops.push_back(packet);
    ASSERT_EQ(drops.size(), 1u);
    const test::DecodedClientPacket decoded = test::DecodeClientPacket(DropPacket, drops[0].body);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.number("dropComp"), test::SampleDropTargetFile);
    EXPECT_EQ(decoded.number("draggedComp"), test::SampleDraggedFile);
    EXPECT_EQ(decoded.number("dropChild"), 0xFFFF);
    EXPECT_EQ(decoded.number("draggedChild"), 0xFFFF);
}

}  // namespace
}  // namespace mrth
