// The developer console as a new user meets it, in process under Xvfb
// against the local world: signed in through the title, Alt with the
// backquote opens the console, a typed line the client does not know goes
// to the game server in client packet 41, the server's answer (a game
// message of type 99) lands in the console's output, and
// "commandhistory.txt" keeps the line.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "console/client/VethraClientConsole.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/world/Client.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

constexpr const char* TypedLine = "getcoord here";

struct ConsoleObserved {
    std::mutex mutex;
    test::TitleView title;
    bool open = false;
    std::vector<std::string> replies;
    std::string historyPath;
};

class ConsoleTrialClient final : public tarnwick::Client {
public:
    ConsoleTrialClient(ErrorReporter& reporter, ConsoleObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        const auto* const console = dynamic_cast<const VethraClientConsole*>(&this->console());
        if (console == nullptr) return;
        m_observed.open = console->IsOpen();
        m_observed.replies.clear();
        for (const ConsoleOutputLine& line : console->Output())
            if (line.level == ConsoleLevel::Reply) m_observed.replies.push_back(line.text);
        m_observed.historyPath =
            std::string(GetProductDataFolder().View()) + "/" + ConsoleHistoryFileName;
    }

private:
    ConsoleObserved& m_observed;
};

std::atomic<VethraClient*> s_consoleApp{nullptr};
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

TEST(ConsoleTrialEndToEnd, ATypedLineReachesTheServerAndItsAnswerTheOutput) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    ConsoleObserved observed;
    s_consoleReporter = &reporter;
    s_consoleObserved = &observed;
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

    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        EXPECT_TRUE(test::WaitUntil(
            60s, [&] { return view().gameState == tarnwick::Client::GameStateInGame; }))
            << "game state " << view().gameState << ": " << view().lines;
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
        Post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunTrialProgram<s_consoleApp, MakeConsoleClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);

    std::vector<std::string> lines;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets())
        if (packet.type == 41) lines.push_back(test::DecodeClientPacket(41, packet.body).text("text"));
    EXPECT_EQ(lines, std::vector<std::string>{TypedLine});
    std::ifstream file(observed.historyPath, std::ios::binary);
    std::stringstream history;
    history << file.rdbuf();
    EXPECT_EQ(history.str(), std::string(TypedLine) + "\n");
}

}  // namespace
}  // namespace mrth
