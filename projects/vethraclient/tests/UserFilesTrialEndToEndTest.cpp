// Every file the client reads from the user's folders, with something else
// in its place, in process under Xvfb against the local world: in turn all
// of them FIFOs, all folders, all links to nothing. Each time the client
// reaches its title and, signed in through it, the village; SIGTERM ends
// it with 0; every file it could not take is named in its log, and nothing
// is made where a link points. A FIFO used to hold the client in open()
// before its title or at sign-in, where SIGTERM no longer ended it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localworld/LocalWorld.h"
#include "platform/FileLocations.h"
#include "platform/os/OsSignals.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "testsupport/CapturedLog.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ClientUserFiles.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace userfilestrial {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto TrialPatience = 120s;
constexpr std::int32_t LocalIndex = 1;

// Opens and closes the writing end of each FIFO: a reader waiting in
// open() goes on and meets the end, so a failing trial still ends.
void WakeFifoReaders(const std::vector<std::string>& fifos) {
    for (const std::string& path : fifos) {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
}

struct Observed {
    std::mutex mutex;
    test::TitleView title;
    bool titleShown = false;
    bool inVillage = false;
    std::string userFolder;
};

class WalkClient final : public tarnwick::Client {
public:
    WalkClient(ErrorReporter& reporter, Observed& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        m_observed.titleShown |= m_observed.title.ready;
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        if (!player || !player->isVisible()) return;
        m_observed.inVillage = true;
        m_observed.userFolder = std::string(GetUserDataFolder().View());
    }

private:
    Observed& m_observed;
};

using Seam = test::TrialSeam<WalkClient, Observed>;

TEST(UserFilesTrial, NothingInPlaceOfAUserFileHoldsTheClient) {
    // One home for every round: the launcher's folders are found once a
    // process. Each round starts from an empty one.
    test::ApplicationEnvironment environment;
    const fs::path home = std::getenv("HOME");
    const fs::path data = home / "data";
    const fs::path cache = home / "cache";
    bool firstRound = true;
    for (const test::StandIn standIn :
         {test::StandIn::Fifo, test::StandIn::Folder, test::StandIn::LinkToNothing}) {
        SCOPED_TRACE(test::StandInName(standIn));
        for (const fs::directory_entry& entry : fs::directory_iterator(home))
            fs::remove_all(entry.path());
        const fs::path elsewhere = home / "elsewhere";
        ASSERT_TRUE(test::MakePrivateFolders(elsewhere));
        std::vector<std::string> fifos;
        for (std::size_t i = 0; i < test::ClientUserFiles().size(); ++i) {
            const fs::path path = test::ClientUserFiles()[i].In(data, cache);
            ASSERT_TRUE(test::PlaceStandIn(standIn, path, elsewhere / std::to_string(i))) << path;
            if (standIn == test::StandIn::Fifo) fifos.push_back(path.string());
        }

        std::string error;
        test::LocalWorld::Options options;
        options.content = test::LocalWorld::Content::SampleWorld;
        auto world = test::LocalWorld::Start(options, error);
        ASSERT_NE(world, nullptr) << error;
        ErrorReporter reporter;
        Observed observed;
        Seam::reporter = &reporter;
        Seam::observed = &observed;
        const auto look = test::LockedReader(observed);
        const test::TitleRoad road([](SDL_Event event) { test::PostWindowEvent(Seam::app, event); },
                                   [&] { return look([](Observed& o) { return o.title; }); });

        std::thread watcher([&] {
            const bool signedIn = road.SignInWithSteam();
            EXPECT_TRUE(signedIn) << look([](Observed& o) { return o.title.lines; });
            EXPECT_TRUE(signedIn && test::WaitUntil(TrialPatience, [&] {
                            return look([](Observed& o) { return o.inVillage; });
                        }))
                << "game state " << look([](Observed& o) { return o.title.gameState; });
            // How the desktop ends a program: it closes as from its window.
            WakeFifoReaders(fifos);
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        });
        const auto log = test::CapturedLog::Attach();
        const int code = test::RunTrialProgram<Seam::app, Seam::MakeClient>(world->SettingsFile());
        test::CapturedLog::Detach(log);
        watcher.join();
        os::ClearQuitSignal();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(look([](Observed& o) { return o.titleShown; }));
        EXPECT_EQ(look([](Observed& o) { return o.userFolder; }),
                  (data / test::ClientAccountFolder).string());
        for (const test::ClientUserFile& file : test::ClientUserFiles()) {
            if (!file.logged || (file.read == test::ClientUserFile::Read::OncePerProcess && !firstRound))
                continue;
            EXPECT_GE(log->Count(file.In(data, cache).string() + " is "), 1u)
                << file.path << " is not named in the log";
        }
        EXPECT_TRUE(fs::is_empty(elsewhere));
        firstRound = false;
    }
}

}  // namespace
}  // namespace userfilestrial
}  // namespace mrth
