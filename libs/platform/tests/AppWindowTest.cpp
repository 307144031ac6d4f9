// A real window on the X display (run under xvfb-run): creation, placement,
// fullscreen, and host events pushed into the queue reaching the handlers.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "platform/ShellServices.h"
#include "platform/Window.h"
#include "platform/WindowSizeLimits.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsGlContextLayer.h"
#include "platform/tests/RecordingInput.h"
#include "platform/tests/SdlTestEvents.h"
#include "rendertest/WindowCapture.h"

namespace mrth {
namespace {

using Calls = std::vector<std::string>;

using test::ButtonEvent;
using test::KeyEvent;
using test::MotionEvent;
using test::Pump;
using test::PumpFor;
using test::PumpUntil;
using test::Push;
using test::TestApplication;
using test::TextEvent;
using test::WindowChange;

// Gives the window the keyboard focus and lets the desktop's focus events
// arrive, so that none lands among the events a test pushes.
void SettleFocus(AppWindow& window) {
    // The desktop grants focus some time after this request, so events are pumped until the window
    // itself has noted it. The wait's result is dropped: a desktop that refuses focus is not
    // reported here.
    SDL_SetWindowInputFocus(window.NativeHandle());
    (void)PumpUntil([&window] { return window.HasInputFocus(); });
    PumpFor(std::chrono::milliseconds(100));
}

// Each test gets a running event system and a 640x480 parameter set that it can alter before
// calling MakeWindow. The windows are locals of the test bodies, so they are gone before TearDown
// stops the events, and app, a member, outlives them.
class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(os::StartEvents(error)) << error;
        params.clientWidth = 640;
        params.clientHeight = 480;
    }
    void TearDown() override { os::StopEvents(); }

    // Uses EXPECT because an ASSERT cannot return from a function with a result. The pointer is
    // not null even when creation failed, so a test that needs a real window checks IsCreated or
    // the native handle itself.
    std::unique_ptr<AppWindow> MakeWindow() {
        auto window = std::make_unique<AppWindow>(app, params);
        EXPECT_TRUE(window->IsCreated()) << window->CreationError();
        return window;
    }

    WindowParams params;
    TestApplication app;
};

TEST_F(AppWindowTest, OpensShownWithDefaultTitleAndMinimumSize) {
    params.title = "Unused without a saved placement";
    const auto window = MakeWindow();
    ASSERT_TRUE(window->IsCreated());
    SDL_Window* native = window->NativeHandle();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(window->Title(), DefaultWindowTitle);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL, 0u);
    int w = 0;
    int h = 0;
    SDL_GetWindowMinimumSize(native, &w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(window->ClientWidth(), 640.0f);
    EXPECT_EQ(window->ClientHeight(), 480.0f);
    // Creation sets the change flag and reading clears it: the first call gets true, the second
    // false.
    EXPECT_TRUE(window->TakeWindowChanged());
    EXPECT_FALSE(window->TakeWindowChanged());

    window->SetTitle("Vethra Valdrenn");
    EXPECT_EQ(window->Title(), "Vethra Valdrenn");

    // The own resize handler sizes the client area.
    EXPECT_TRUE(window->RequestClientSize(800.4f, 600.5f));
    // Fractions go to the nearest whole pixel: 800.4 becomes 800 and 600.5 becomes 601, so merely
    // cutting off the fraction would fail on the height.
    EXPECT_EQ(window->Params().clientWidth, 800);
    EXPECT_EQ(window->Params().clientHeight, 601);
    SDL_GetWindowSize(native, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 601);
}

// The window-size table for the window itself: made at a side of 0, the
// bound, 65536 or 2^31 - 1, and asked for it afterwards, the window stays
// within the bound (0 meets the minimum track size), and its own numbers,
// SDL's and the X server's agree (past 65535 the server would wrap a side
// while SDL kept the number asked for).
TEST_F(AppWindowTest, EverySizeAskedForIsBoundedAndAgreedOn) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::int32_t expectedWidth;
        std::int32_t expectedHeight;
    };
    constexpr std::int32_t Huge = 2147483647;
    const Case cases[] = {
        {"0", 0, 0, 160, 100},
        {"the bound", MaxWindowClientWidth, MaxWindowClientHeight, MaxWindowClientWidth,
         MaxWindowClientHeight},
        {"65536", 65536, 65536, MaxWindowClientWidth, MaxWindowClientHeight},
        {"2^31 - 1", Huge, Huge, MaxWindowClientWidth, MaxWindowClientHeight},
        {"2^31 - 1 high", 800, Huge, 800, MaxWindowClientHeight},
    };
    // The table is held against the server's size; SDL's and the window's numbers are then held
    // against the server's, so a failure shows which of them disagrees. The ASSERT leaves only
    // this lambda, so after a failed query the test still goes on to the next case.
    const auto expectAgreed = [](AppWindow& window, const Case& c) {
        int sdlWidth = 0;
        int sdlHeight = 0;
        SDL_GetWindowSize(window.NativeHandle(), &sdlWidth, &sdlHeight);
        int serverWidth = 0;
        int serverHeight = 0;
        std::string error;
        ASSERT_TRUE(test::WindowServerSize(window.GlWindow(), serverWidth, serverHeight, error))
            << error;
        EXPECT_EQ(serverWidth, c.expectedWidth);
        EXPECT_EQ(serverHeight, c.expectedHeight);
        EXPECT_EQ(sdlWidth, serverWidth);
        EXPECT_EQ(sdlHeight, serverHeight);
        EXPECT_EQ(window.ClientWidth(), static_cast<float>(serverWidth));
        EXPECT_EQ(window.ClientHeight(), static_cast<float>(serverHeight));
        EXPECT_EQ(window.Params().clientWidth, serverWidth);
        EXPECT_EQ(window.Params().clientHeight, serverHeight);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("made at it");
            params.clientWidth = c.width;
            params.clientHeight = c.height;
            const auto window = MakeWindow();
            ASSERT_TRUE(window->IsCreated());
            // The window's numbers at creation are what the host made.
            int sdlWidth = 0;
            int sdlHeight = 0;
            SDL_GetWindowSize(window->NativeHandle(), &sdlWidth, &sdlHeight);
            EXPECT_EQ(sdlWidth, c.expectedWidth);
            EXPECT_EQ(sdlHeight, c.expectedHeight);
            (void)window->RequestClientSize(static_cast<float>(sdlWidth),
                                            static_cast<float>(sdlHeight));
            expectAgreed(*window, c);
        }
        {
            SCOPED_TRACE("asked for");
            // The block above overwrote the shared parameters, so the ordinary size has to be put
            // back before this window is made.
            params.clientWidth = 640;
            params.clientHeight = 480;
            const auto window = MakeWindow();
            // As a float 2147483647 rounds up to 2147483648, one past the int32 range, so the
            // bound must hold even for a side that no longer fits the integer type.
            EXPECT_TRUE(window->RequestClientSize(static_cast<float>(c.width),
                                                  static_cast<float>(c.height)));
            expectAgreed(*window, c);
        }
    }
}

TEST_F(AppWindowTest, SavedPlacementIsReadAndFitted) {
    // Show maximised, outer rectangle far off the 1280x1024 screen, 900x500,
    // fullscreen saved.
    std::vector<std::uint8_t> record(PlacementRecordBytes, 0);
    record[1] = 3;
    // These are edges, not sizes: 5900 - 5000 gives the width of 900 and 5500 - 5000 the height of
    // 500 expected below.
    const std::int32_t edges[4] = {5000, 5000, 5900, 5500};
    // Writes each edge highest byte first. 5000 is 0x1388, so bytes 18 to 21 become 00 00 13 88;
    // the fourth edge starts at 18 + 12 = 30 and ends at 33, just before the fullscreen flag.
    for (int i = 0; i < 4; ++i) {
        const auto v = static_cast<std::uint32_t>(edges[i]);
        for (int b = 0; b < 4; ++b)
            record[18 + 4 * i + b] = static_cast<std::uint8_t>(v >> (24 - 8 * b));
    }
    record[34] = 1;
    params.hasSavedPlacement = true;
    params.savedPlacement = record;
    params.title = "Saved";
    const auto window = MakeWindow();
    SDL_Window* native = window->NativeHandle();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(window->Title(), "Saved");
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN, 0u);  // hidden until shown
    EXPECT_EQ(window->ShowState(), ShowMaximised);
    EXPECT_TRUE(window->SavedFullscreen());
    // The saved flag is only remembered: reading the placement does not itself switch the window
    // to fullscreen.
    EXPECT_FALSE(window->IsFullscreen());
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(native, &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 500);

    // Too short a record is ignored: hidden, default size.
    params.savedPlacement.resize(33);
    // Cut to 33 bytes, the record lacks the last byte of the fourth edge and the fullscreen flag.
    // Byte 1 still says 3, so ShowDefault shows that the record is dropped whole and not read as
    // far as it goes.
    const auto ignored = MakeWindow();
    EXPECT_EQ(ignored->ShowState(), ShowDefault);
    EXPECT_FALSE(ignored->SavedFullscreen());
    EXPECT_EQ(SDL_GetWindowFlags(ignored->NativeHandle()) & SDL_WINDOW_SHOWN, 0u);
}

TEST_F(AppWindowTest, FullscreenAndBackToTheRectangle) {
    const auto window = MakeWindow();
    SDL_Window* native = window->NativeHandle();
    ASSERT_NE(native, nullptr);
    SDL_SetWindowPosition(native, 40, 30);
    ASSERT_TRUE(PumpUntil([&] { return window->OuterRect() == Rect(40, 30, 640, 480); }))
        << window->OuterRect().x << "," << window->OuterRect().y;

    auto view = Window::Create(*window, app.GetInput());
    window->SetView(view);
    std::vector<SurfaceSize> sizes;
    view->fullscreenSizes(sizes);
    // The list starts with the screen's own 1280x1024; the others are 4/3 and 1/2 of it with
    // fractions cut off: 1280 * 4 / 3 = 1706.67 gives 1706, and 1024 * 4 / 3 = 1365.33 gives 1365.
    EXPECT_EQ(sizes, (std::vector<SurfaceSize>{{1280, 1024}, {1706, 1365}, {640, 512}}));

    EXPECT_TRUE(window->setFullscreen(true));
    EXPECT_TRUE(window->IsFullscreen());
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so a test for nonzero
    // would also accept a real mode change; comparing the whole mask does not.
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_TRUE(PumpUntil([&] { return window->ClientWidth() == 1280.0f; }));
    EXPECT_EQ(window->ClientHeight(), 1024.0f);

    EXPECT_TRUE(window->setFullscreen(false));
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    // Position and client size can arrive in separate events, so the wait ends only when both are
    // back.
    EXPECT_TRUE(PumpUntil([&] {
        return window->OuterRect() == Rect(40, 30, 640, 480) && window->ClientWidth() == 640.0f;
    }));
    const SavedPlacement placement = window->GetPlacement();
    EXPECT_EQ(placement.outer, Rect(40, 30, 640, 480));
    EXPECT_EQ(placement.showCommand, ShowNormal);
    EXPECT_FALSE(placement.fullscreen);

    // A fixed content size narrower than the client area is centred,
    // except in fullscreen.
    view->SetFixedContentSize({320, 240});
    window->layoutView();
    // (640 - 320) / 2 = 160 centres the content across; down the window it stays at the top, with
    // y at 0.
    EXPECT_EQ(view->LayoutRect(), Rect(160, 0, 320, 240));
    EXPECT_EQ(window->ContentWidth(), 320);
    // An empty size switches the fixed size off, and the view fills the client area again after
    // the next layout.
    view->SetFixedContentSize({});
    window->layoutView();
    EXPECT_EQ(view->LayoutRect(), Rect(0, 0, 640, 480));

    SurfaceInfo info;
    // True means that the record was out of date and has been filled in; a second call with the
    // same record finds nothing new and returns false.
    EXPECT_TRUE(view->UpdateSurfaceInfo(info));
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 480u);
    EXPECT_EQ(info.window, view);
    EXPECT_FALSE(view->UpdateSurfaceInfo(info));
    window->SetView(nullptr);
}

TEST_F(AppWindowTest, LeavingFullscreenBuildsTheMenuOnlyFromAFilledTree) {
    const auto window = MakeWindow();
    // Empty tree: no menu, on entering or on leaving.
    EXPECT_TRUE(window->setFullscreen(true));
    EXPECT_TRUE(window->setFullscreen(false));
    EXPECT_EQ(window->MenuBar(), nullptr);

    int runs = 0;
    MenuItem quit;
    quit.label = "Quit";
    quit.action = [&runs] { ++runs; };
    MenuItem game;
    game.label = "Game";
    game.children.push_back(std::move(quit));
    window->MenuTree().children.push_back(std::move(game));

    EXPECT_TRUE(window->setFullscreen(true));
    EXPECT_EQ(window->MenuBar(), nullptr);
    EXPECT_TRUE(window->setFullscreen(false));
    ASSERT_NE(window->MenuBar(), nullptr);
    ASSERT_EQ(window->MenuBar()->entries.size(), 1u);
    EXPECT_EQ(window->MenuBar()->entries[0].label, u"&Game");

    // Game comes ahead of Quit in the tree, and Quit answers to the base plus 1. The id after that
    // belongs to nothing: it is refused and the count stays at 1.
    const std::int32_t id = MenuCommandIdBase + 1;
    EXPECT_TRUE(window->runMenuCommand(id));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(window->runMenuCommand(id + 1));
    EXPECT_EQ(runs, 1);
    // Entering fullscreen drops the menu; without the flag leaving keeps
    // none.
    window->SetMenuBarFlag(false);
    EXPECT_TRUE(window->setFullscreen(true));
    EXPECT_EQ(window->MenuBar(), nullptr);
    EXPECT_TRUE(window->setFullscreen(false));
    EXPECT_EQ(window->MenuBar(), nullptr);
    // The commands still run from the tree, which keeps its ids.
    EXPECT_TRUE(window->runMenuCommand(id));
    EXPECT_EQ(runs, 2);
}

TEST_F(AppWindowTest, PushedEventsReachListsHookAndCloseHandlers) {
    const auto window = MakeWindow();
    ASSERT_NE(window->NativeHandle(), nullptr);
    window->SetView(Window::Create(*window, app.GetInput()));
    SettleFocus(*window);
    // Recording begins after the focus has settled, so those events leave no calls. The pushes
    // below are then handled by one Pump, in the order pushed.
    test::RecordingInput recorder(app.input);
    const Uint32 id = window->NativeId();

    Push(WindowChange(id, SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_GRAVE));
    Push(KeyEvent(SDL_KEYUP, id, SDL_SCANCODE_GRAVE));
    Push(TextEvent(id, "\xE2\x82\xAC"));
    Push(MotionEvent(id, 640, 480));  // on the right and bottom edges: hooked
    Push(MotionEvent(id, 641, 10));   // outside: not hooked
    // The click count of 2 goes with both events, but the hook is called for the press alone; the
    // release reaches only the ordinary handler.
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 10, 12, 2));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_LEFT, 10, 12, 2));
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.windowID = id;
    finger.tfinger.touchId = 1;
    // Finger 77 is reported as touch 0, not by its SDL id. Positions come as fractions of the
    // window: 0.5 * 640 = 320 and 0.25 * 480 = 120.
    finger.tfinger.fingerId = 77;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    Pump();
    // The one grave key gives two calls per press and per release, 7331 and 192. The three UTF-8
    // bytes E2 82 AC are one character, U+20AC, which is 8364 in decimal. The focus event adds no
    // call.
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 7331", "keyDown 192", "keyUp 7331", "keyUp 192",
                                     "character 8364", "hookMove 640,480,512,0", "move 640,480",
                                     "move 641,10", "hookButton 10,12,515,0", "leftDown 10,12",
                                     "leftUp 10,12", "touchDown 0,320,120"}));

    int closes = 0;
    // The list is given the handler's address, so the handler must stay alive until it is removed
    // by that same address. Returning true takes the close request, and the window stays open.
    const AppWindow::CloseHandler close = [&closes] {
        ++closes;
        return true;
    };
    window->CloseHandlerList().Add(&close);
    window->CloseHandlerList().Add(&close);  // once only
    recorder.calls.clear();
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_F4, KMOD_LALT));
    Push(KeyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_F4));
    Push(WindowChange(id, SDL_WINDOWEVENT_CLOSE));
    Pump();
    // Alt+F4 and the close event count one each. F4 alone is an ordinary key and reaches the input
    // as 115, while Alt+F4 leaves no key call.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 115"}));
    EXPECT_FALSE(window->IsClosing());

    // Without a handler that takes it the window hides and the program stops.
    window->CloseHandlerList().Remove(&close);
    app.SetRunning(true);
    Push(WindowChange(id, SDL_WINDOWEVENT_CLOSE));
    Pump();
    EXPECT_TRUE(window->IsClosing());
    EXPECT_FALSE(app.IsRunning());
    EXPECT_EQ(SDL_GetWindowFlags(window->NativeHandle()) & SDL_WINDOW_SHOWN, 0u);
    window->SetView(nullptr);
}

TEST_F(AppWindowTest, SecondWindowLeavesTheFirstWorking) {
    const auto first = MakeWindow();
    first->SetView(Window::Create(*first, app.GetInput()));
    {
        // The second window lives only in this block; destroying it must not take event delivery
        // away from the first.
        const auto second = MakeWindow();
        ASSERT_NE(first->NativeId(), second->NativeId());
    }
    SettleFocus(*first);
    test::RecordingInput recorder(app.input);
    Push(KeyEvent(SDL_KEYDOWN, first->NativeId(), SDL_SCANCODE_W));
    Pump();
    EXPECT_EQ(recorder.calls, (Calls{"keyDown 87"}));

    // A cursor handed to the view shows once the main thread handled it.
    SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    ASSERT_NE(hand, nullptr) << SDL_GetError();
    // The cursor is only pending until the Pump that follows makes SDL show it, and ResetCursor
    // takes the same route. SDL_GetCursor is compared by pointer.
    first->View()->SetPendingCursor(hand);
    Pump();
    EXPECT_EQ(SDL_GetCursor(), hand);
    first->View()->ResetCursor();
    Pump();
    EXPECT_NE(SDL_GetCursor(), hand);
    first->SetView(nullptr);
}

TEST_F(AppWindowTest, RenderContextsCanBeMadeOnTheWindow) {
    const auto window = MakeWindow();
    const auto view = Window::Create(*window, app.GetInput());
    ASSERT_TRUE(view->GlWindow());
    EXPECT_EQ(view->GlWindow(), window->GlWindow());
    os::OsGlContextLayer& layer = os::SdlGlContextLayer();
    ASSERT_TRUE(layer.SetPixelFormat(view->GlWindow(), os::GlPixelFormat{}));
    const os::GlContextHandle context = layer.CreateContext(view->GlWindow(), {});
    ASSERT_NE(context, nullptr) << layer.LastError();
    EXPECT_TRUE(layer.SwapWindow(view->GlWindow()));
    int width = 0;
    int height = 0;
    layer.GetDrawableSize(view->GlWindow(), width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // An empty window handle with a null context releases the current context, so that it is no
    // longer in use when it is deleted.
    EXPECT_TRUE(layer.MakeCurrent(os::GlWindowHandle(), nullptr));
    EXPECT_TRUE(layer.DeleteContext(context));
}

TEST_F(AppWindowTest, ClipboardTakesCp1252TextFromAnyThread) {
    const auto window = MakeWindow();
    // Byte 0x80 is the euro sign in code page 1252. SDL's clipboard text is UTF-8, so it must come
    // back as the three bytes E2 82 AC.
    ASSERT_TRUE(SetClipboardText("a\x80", 2));
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "a\xE2\x82\xAC");
    SDL_free(text);

    Application::SetCurrent(&app);
    bool queued = false;
    // On a thread other than the main one, true means only that the text was queued. Joining first
    // lets the flag be read without a race, and the text reaches the clipboard when this thread
    // drains the queue.
    std::thread other([&queued] { queued = SetClipboardText("from a worker", 13); });
    other.join();
    EXPECT_TRUE(queued);
    app.DrainMainThreadQueue();
    text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "from a worker");
    SDL_free(text);
    // The fixture's app dies with the test, so the current application must not go on naming it.
    Application::SetCurrent(nullptr);
}

TEST_F(AppWindowTest, SurfaceIsSuspendedWhileMinimisedOrHidden) {
    const auto window = MakeWindow();
    ASSERT_TRUE(window->IsCreated());
    MainSurfaceState& surface = window->SurfaceState();
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_FALSE(surface.DrawableSize(width, height));
    EXPECT_FALSE(surface.IsSuspended());
    // The steps build on each other. SizeChanged comes while the window is hidden and must leave
    // the surface suspended; Restored, Shown and Maximised each lift the suspension.
    const struct {
        os::WindowEventKind kind;
        bool suspended;
    } steps[] = {
        {os::WindowEventKind::Minimised, true},  {os::WindowEventKind::Restored, false},
        {os::WindowEventKind::Hidden, true},     {os::WindowEventKind::SizeChanged, true},
        {os::WindowEventKind::Shown, false},     {os::WindowEventKind::Minimised, true},
        {os::WindowEventKind::Maximised, false},
    };
    for (const auto& step : steps) {
        os::WindowEvent event;
        event.kind = step.kind;
        event.windowId = window->NativeId();
        window->HandleEvent(event);
        EXPECT_EQ(surface.IsSuspended(), step.suspended) << static_cast<int>(step.kind);
    }
    surface.PublishDrawableSize(640, 480);
    ASSERT_TRUE(surface.DrawableSize(width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // The keyboard focus reaches the logic thread's side the same way.
    for (const auto& [kind, focused] :
         {std::pair{os::WindowEventKind::FocusLost, false},
          std::pair{os::WindowEventKind::Minimised, false},
          std::pair{os::WindowEventKind::FocusGained, true}}) {
        os::WindowEvent event;
        event.kind = kind;
        event.windowId = window->NativeId();
        window->HandleEvent(event);
        EXPECT_EQ(surface.HasFocus(), focused) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace mrth
