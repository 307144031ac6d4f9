// The developer console as a new user meets it, in process under Xvfb
// against the local world: signed in through the title, Alt with the
// backquote opens the console, a typed line the client does not know goes
// to the game server in client packet 41, the server's answer (a game
// message of type 99) lands in the console's output, and
// "commandhistory.txt" keeps the line. A staff player drags the console
// and resizes it by its corner; the window shows its outline at the new
// bounds and its banner; "perfcapture start 1000" leaves two rows.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/PerfCapture.h"
#include "console/client/VethraClientConsole.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "platform/FileLocations.h"
#include "platform/LauncherFolders.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/WindowCapture.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/world/Client.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

// This one text is typed into the console and then expected in packet 41, among the replies and in
// the history file, so changing it here changes each check with it.
constexpr const char* TypedLine = "getcoord here";

// Snapshot of the client shared between two sides: tick() of the trial client overwrites it and
// the test's watcher thread polls it. Both sides take the mutex while the program runs. It lives
// in the test body, so it must outlast the program and the watcher.
struct ConsoleObserved {
    std::mutex mutex;
    test::TitleView title;
    bool open = false;
    bool focused = false;
    std::vector<std::string> replies;
    std::vector<std::string> infos;
    std::string historyPath;
    Rect bounds;
    Rect output;
    std::uint64_t drawCount = 0;
    // Window points of the canvas points the staff trial aims at.
    std::vector<std::pair<int, int>> windowPoints;
};

// Canvas points: inside the output panel, where it is dragged to, the
// corner after the drag and where that is dragged to.
constexpr std::pair<int, int> ConsoleDragTargets[] = {
    {100, 60}, {160, 100}, {560, 240}, {620, 280}};

// Both trials run this client in place of the plain one. It changes no behaviour: after each tick
// it copies out what the watcher needs, because the watcher must not read the live console from
// its own thread.
class ConsoleTrialClient final : public tarnwick::Client {
public:
    ConsoleTrialClient(ErrorReporter& reporter, ConsoleObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        // The base tick runs first, so the snapshot shows the state this tick produced.
        Client::tick();
        // Held to the end of the tick, so a reader cannot see the lists after they are cleared and
        // before they are filled again.
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        const auto* const console = dynamic_cast<const VethraClientConsole*>(&this->console());
        // The title is already recorded here, so sign-in can be followed even without this kind of
        // console; the console fields then keep their earlier values.
        if (console == nullptr) return;
        m_observed.open = console->IsOpen();
        m_observed.focused = console->IsFocused();
        m_observed.bounds = console->Bounds();
        m_observed.output = console->OutputPanel().Outer();
        m_observed.drawCount = drawCount();
        // The lists are rebuilt from the whole output on each tick. Appending instead would repeat
        // old lines and break the staff trial's wait for exactly three Info lines.
        m_observed.replies.clear();
        m_observed.infos.clear();
        for (const ConsoleOutputLine& line : console->Output()) {
            if (line.level == ConsoleLevel::Reply) m_observed.replies.push_back(line.text);
            if (line.level == ConsoleLevel::Info) m_observed.infos.push_back(line.text);
        }
        // Recomputed on each tick from the current viewport, in the order of ConsoleDragTargets,
        // since dragBetween() picks the points by index.
        m_observed.windowPoints.clear();
        for (const auto& [x, y] : ConsoleDragTargets)
            m_observed.windowPoints.emplace_back(
                test::WindowCoordinate(canvasViewport(), x, true),
                test::WindowCoordinate(canvasViewport(), y, false));
        // Noted while the client runs, because the test opens the file only after the program has
        // ended.
        m_observed.historyPath =
            std::string(GetProductDataFolder().View()) + "/" + ConsoleHistoryFileName;
    }

private:
    ConsoleObserved& m_observed;
};

// Passed to RunTrialProgram as a template argument, so it needs static storage. It is atomic
// because the watcher thread posts events through it while the program runs on the test's thread.
std::atomic<VethraClient*> s_consoleApp{nullptr};
// The client factory takes no arguments, so it finds its reporter and snapshot through these two
// pointers. Each test sets them to its own locals before the program starts.
ErrorReporter* s_consoleReporter = nullptr;
ConsoleObserved* s_consoleObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeConsoleClient() {
    return std::make_unique<ConsoleTrialClient>(*s_consoleReporter, *s_consoleObserved);
}

void Post(SDL_Event event) {
    test::PostWindowEvent(s_consoleApp, event);
}

void PostKey(SDL_Scancode key) {
    Post(test::KeyEvent(SDL_KEYDOWN, 0, key));
    Post(test::KeyEvent(SDL_KEYUP, 0, key));
}

// The program runs on the test's own thread and blocks it, so a second thread plays the user: it
// posts window events and polls the snapshot. The packets and the history file are checked once
// both have finished.
TEST(ConsoleTrialEndToEnd, ATypedLineReachesTheServerAndItsAnswerTheOutput) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    ConsoleObserved observed;
    s_consoleReporter = &reporter;
    s_consoleObserved = &observed;
    // Returns a copy made under the lock. The lock is released on return, so callers may call it
    // again inside a failure message.
    const auto view = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.title;
    };
    const auto answered = [&] {
        const std::lock_guard lock(observed.mutex);
        return std::find(observed.replies.begin(), observed.replies.end(), TypedLine) !=
               observed.replies.end();
    };
    const test::TitleRoad road(&Post, view);

    // The checks in here are EXPECT, not ASSERT: a failed ASSERT would leave the lambda before the
    // close event at its end, and the program would go on running.
    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        EXPECT_TRUE(test::WaitUntil(
            60s, [&] { return view().gameState == tarnwick::Client::GameStateInGame; }))
            << "game state " << view().gameState << ": " << view().lines;
        // The backquote is sent as text between Alt going down and coming up, so Alt counts as
        // held when it arrives.
        Post(test::KeyEvent(SDL_KEYDOWN, 0, SDL_SCANCODE_LALT, KMOD_LALT));
        Post(test::TextEvent(0, "`"));
        Post(test::KeyEvent(SDL_KEYUP, 0, SDL_SCANCODE_LALT));
        EXPECT_TRUE(test::WaitUntil(20s, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.open;
        }));
        Post(test::TextEvent(0, TypedLine));
        PostKey(SDL_SCANCODE_RETURN);
        EXPECT_TRUE(test::WaitUntil(30s, answered));
        // Posted whether or not the answer came; this is what lets RunTrialProgram return.
        Post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunTrialProgram<s_consoleApp, MakeConsoleClient>(world->SettingsFile());
    // The watcher uses locals of this test by reference, so it must finish before they are checked
    // or destroyed. After the join the snapshot can be read without the lock.
    watcher.join();
    EXPECT_EQ(code, 0);

    std::vector<std::string> lines;
    // Other packet types are skipped, but the whole list is compared, so a line sent twice fails
    // as surely as one never sent.
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets())
        if (packet.type == 41) lines.push_back(test::DecodeClientPacket(41, packet.body).text("text"));
    EXPECT_EQ(lines, std::vector<std::string>{TypedLine});
    // Binary mode keeps line ends as written. The file must hold the typed line and one newline
    // and nothing else, so an entry left from an earlier run would fail too.
    std::ifstream file(observed.historyPath, std::ios::binary);
    std::stringstream history;
    history << file.rdbuf();
    EXPECT_EQ(history.str(), std::string(TypedLine) + "\n");
}

// What the window shows of the console (main thread only): pixels of the
// focused outline's blue along the top and right edges of bounds, the same
// blue down the column where the right edge was before (now inside the
// console, so it must not be there), and the banner's light grey inside the
// output panel. Canvas rectangles; -1 in outline when the window cannot be
// read.
struct ShownConsole {
    // With -1 the caller's nine-tenths test fails even while edgePixels is 0; a start value of 0
    // would pass it without a pixel having been read.
    int outline = -1;
    int edgePixels = 0;
    int oldEdge = 0;
    int banner = 0;
    std::string error;
};

// Takes a picture of the window, maps canvas points to its pixels through the front frame's origin
// and scale, and counts matching colours. oldRight is one past the old edge, so 500 means column
// 499.
ShownConsole CaptureConsole(Application& running, const Rect& bounds, std::int32_t oldRight,
                            const Rect& output) {
    ShownConsole shown;
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        shown.error = "no window";
        return shown;
    }
    test::KeepGlDriverLoaded();
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    test::RgbaImage image;
    // The width is tested first because it divides below. Either failure returns with outline
    // still -1, which makes the caller try again.
    if (frame.canvasWidth <= 0 || !test::CaptureWindow(window->GlWindow(), image, shown.error))
        return shown;
    const double scaleX = static_cast<double>(frame.displayWidth) / frame.canvasWidth;
    const double scaleY = static_cast<double>(frame.displayHeight) / frame.canvasHeight;
    // Samples the middle of a canvas pixel: at scale 2 and origin 0, x = 60 gives 60.5 * 2 = 121.
    // Points outside the picture give null, which both colour tests count as no match.
    const auto pixel = [&](int x, int y) -> const std::uint8_t* {
        const int px = frame.originX + static_cast<int>((x + 0.5) * scaleX);
        const int py = frame.originY + static_cast<int>((y + 0.5) * scaleY);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) return nullptr;
        return image.At(px, py);
    };
    // 0xA0A0FF at the focused alpha over whatever lies beneath: blue well
    // above red and green.
    const auto outlineBlue = [](const std::uint8_t* p) {
        // Blue must be at least 200 and lead red and green by 32 each. Opaque 0xA0A0FF passes with
        // a lead of 95; white or grey fails, having no lead.
        return p != nullptr && p[2] >= 0xC8 && p[2] >= p[0] + 0x20 && p[2] >= p[1] + 0x20;
    };
    shown.outline = 0;
    // Two pixels are left out at each end of both edges. For the resized console of 560 by 240
    // that leaves 556 along the top and 236 down the right, 792 in all.
    for (int x = bounds.x + 2; x < bounds.x + bounds.width - 2; ++x) {
        ++shown.edgePixels;
        if (outlineBlue(pixel(x, bounds.y))) ++shown.outline;
    }
    for (int y = bounds.y + 2; y < bounds.y + bounds.height - 2; ++y) {
        ++shown.edgePixels;
        if (outlineBlue(pixel(bounds.x + bounds.width - 1, y))) ++shown.outline;
        if (y > output.y + output.height / 2 && y < output.y + output.height &&
            outlineBlue(pixel(oldRight - 1, y)))
            ++shown.oldEdge;
    }
    // The banner's text is drawn opaque in 0xE0E0E0.
    for (int y = output.y; y < output.y + output.height; ++y) {
        for (int x = output.x; x < output.x + output.width; ++x) {
            const std::uint8_t* p = pixel(x, y);
            // Equal channels make it a true grey, and the range allows 16 levels either side of
            // 0xE0.
            if (p != nullptr && p[0] >= 0xD0 && p[0] <= 0xF0 && p[1] == p[0] && p[2] == p[0])
                ++shown.banner;
        }
    }
    // With less than half of the outline found, the window is brought to the front so that the
    // caller's next attempt may see it.
    if (shown.outline * 2 < shown.edgePixels) SDL_RaiseWindow(window->GlWindow().Sdl());
    return shown;
}

std::atomic<VethraClient*> s_staffApp{nullptr};

std::unique_ptr<tarnwick::Client> MakeStaffClient() {
    return std::make_unique<ConsoleTrialClient>(*s_consoleReporter, *s_consoleObserved);
}

void PostStaff(SDL_Event event) {
    test::PostWindowEvent(s_staffApp, event);
}

TEST(ConsoleStaffTrialEndToEnd, DragsResizesAndCapturesPerformance) {
    test::ApplicationEnvironment environment;
    std::string error;
    test::LocalWorld::Options options;
    options.staffLevel = test::LocalWorld::StaffLevel;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    ConsoleObserved observed;
    s_consoleReporter = &reporter;
    s_consoleObserved = &observed;
    const auto view = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.title;
    };
    // Runs the given reader under the lock and returns its result by value. The mutex is not
    // recursive, so the reader must not call seen() or view() itself.
    const auto seen = [&](auto read) {
        const std::lock_guard lock(observed.mutex);
        return read(observed);
    };
    const auto pause = [] { std::this_thread::sleep_for(200ms); };
    // Takes two indices into ConsoleDragTargets and plays a drag: move to the start, press, pass
    // the halfway point, reach the end, release. The pauses give the client time to handle each
    // event before the next. The points exist only once a tick has recorded them, so the console
    // must have been seen first.
    const auto dragBetween = [&](std::size_t from, std::size_t to) {
        const auto [fromX, fromY] =
            seen([&](ConsoleObserved& o) { return o.windowPoints.at(from); });
        const auto [toX, toY] = seen([&](ConsoleObserved& o) { return o.windowPoints.at(to); });
        PostStaff(test::MotionEvent(0, fromX, fromY));
        pause();
        PostStaff(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, fromX, fromY));
        pause();
        PostStaff(test::MotionEvent(0, (fromX + toX) / 2, (fromY + toY) / 2));
        pause();
        PostStaff(test::MotionEvent(0, toX, toY));
        pause();
        PostStaff(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, toX, toY));
    };
    const test::TitleRoad road(&PostStaff, view);
    const std::string logPath =
        std::string(FilePath::Combine(FilePath::Combine(LauncherFolders::setup().userFolder(),
                                                        PerfCapture::FolderName),
                                      PerfCapture::FileName)
                        .View());
    ShownConsole shown;

    std::thread watcher([&] {
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        EXPECT_TRUE(test::WaitUntil(
            60s, [&] { return view().gameState == tarnwick::Client::GameStateInGame; }))
            << "game state " << view().gameState << ": " << view().lines;
        PostStaff(test::KeyEvent(SDL_KEYDOWN, 0, SDL_SCANCODE_LALT, KMOD_LALT));
        PostStaff(test::TextEvent(0, "`"));
        PostStaff(test::KeyEvent(SDL_KEYUP, 0, SDL_SCANCODE_LALT));
        EXPECT_TRUE(test::WaitUntil(20s, [&] {
            return seen([](ConsoleObserved& o) { return o.open && o.infos.size() == 3; });
        }));

        // Moved by (60, 40), then widened and heightened by its corner.
        dragBetween(0, 1);
        EXPECT_TRUE(test::WaitUntil(20s, [&] {
            // From (100, 60) to (160, 100) is a move by (60, 40) with the size unchanged. On
            // failure the message packs both values into one number, 60040 being the expected one.
            return seen([](ConsoleObserved& o) { return o.bounds == Rect(60, 40, 500, 200); });
        })) << seen([](ConsoleObserved& o) { return o.bounds.x * 1000 + o.bounds.y; });
        dragBetween(2, 3);
        // After the move the corner lies at (60 + 500, 40 + 200) = (560, 240), the third drag
        // target. Pulling it to (620, 280) adds 60 to the width and 40 to the height.
        const Rect resized(60, 40, 560, 240);
        EXPECT_TRUE(test::WaitUntil(20s, [&] {
            return seen([&](ConsoleObserved& o) { return o.bounds == resized; });
        })) << seen([](ConsoleObserved& o) { return o.bounds.width * 1000 + o.bounds.height; });
        // Frames drawn since, laid out at the new bounds.
        const std::uint64_t drawn = seen([](ConsoleObserved& o) { return o.drawCount; });
        EXPECT_TRUE(test::WaitUntil(20s, [&] {
            return seen([&](ConsoleObserved& o) {
                // More than three further frames must be drawn, and the output panel must have
                // followed the console: it starts one pixel inside the new bounds and is 18
                // narrower, 560 - 18 = 542.
                return o.drawCount > drawn + 3 && o.output.x == 61 && o.output.y == 41 &&
                       o.output.width == 542;
            });
        }));
        const Rect output = seen([](ConsoleObserved& o) { return o.output; });
        EXPECT_TRUE(test::WaitUntil(30s,
                                    [&] {
                                        VethraClient* const app = s_staffApp.load();
                                        if (app == nullptr) return false;
                                        // Shared ownership, because this attempt may give up after
                                        // five seconds while the posted work is still waiting. The
                                        // work holds its own copies and can still write to them
                                        // later.
                                        auto done = std::make_shared<std::atomic<bool>>(false);
                                        auto result = std::make_shared<ShownConsole>();
                                        app->RunOnMainThread([=](Application& running) {
                                            *result = CaptureConsole(running, resized, 500, output);
                                            // Set only after the result is written, so a watcher
                                            // that sees it true reads a complete result.
                                            done->store(true);
                                        });
                                        if (!test::WaitUntil(5s, [&] { return done->load(); }))
                                            return false;
                                        shown = *result;
                                        // Nine tenths in whole numbers: of 792 edge pixels at
                                        // least 713 must be blue. Otherwise the window is captured
                                        // again until the 30 seconds are up.
                                        return shown.outline * 10 >= shown.edgePixels * 9;
                                    }))
            << "outline " << shown.outline << " of " << shown.edgePixels << " " << shown.error;
        EXPECT_EQ(shown.oldEdge, 0);
        EXPECT_GT(shown.banner, 100);

        PostStaff(test::TextEvent(0, "perfcapture start 1000"));
        PostStaff(test::KeyEvent(SDL_KEYDOWN, 0, SDL_SCANCODE_RETURN));
        PostStaff(test::KeyEvent(SDL_KEYUP, 0, SDL_SCANCODE_RETURN));
        // The window is closed only after the capture reports its end, so the log is not cut
        // short.
        EXPECT_TRUE(test::WaitUntil(30s, [&] {
            return seen([](ConsoleObserved& o) {
                return std::find(o.infos.begin(), o.infos.end(),
                                 "PerformanceData Capture now stopped!") != o.infos.end();
            });
        }));
        PostStaff(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunTrialProgram<s_staffApp, MakeStaffClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);
    const std::vector<std::string> replies = seen([](ConsoleObserved& o) { return o.replies; });
    EXPECT_NE(std::find(replies.begin(), replies.end(),
                        "Successful perfcapture start command, duration will be 1000ms and "
                        "interval will be 500ms!"),
              replies.end());

    std::ifstream file(logPath, std::ios::binary);
    std::string line;
    // Only lines that begin with a bracket count as rows. A capture of 1000 ms at an interval of
    // 500 ms gives 1000 / 500 = 2.
    int rows = 0;
    while (std::getline(file, line)) rows += line.starts_with("[") ? 1 : 0;
    EXPECT_EQ(rows, 2) << logPath;
    // Removes the whole capture folder, so no rows from this run are left to be counted by a later
    // one.
    std::filesystem::remove_all(std::filesystem::path(logPath).parent_path());
}

}  // namespace
}  // namespace mrth
