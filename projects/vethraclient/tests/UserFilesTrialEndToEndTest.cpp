// Every file the client reads from the user's folders, with something else
// in its place, in process under Xvfb against the local world: in turn all
// of them FIFOs, all folders, all links to nothing, all link loops; then the
// same at SQLite's side files only, beside databases kept from an earlier
// run (SQLite looks at those only beside a database with pages in it). Each
// time the client reaches its title and, signed in through it, the village;
// SIGTERM ends it with 0; every file it could not take is named in its log,
// and nothing is made where a link points. A FIFO used to hold the client in
// open() before its title or at sign-in (SQLite's own open of a journal
// too), where SIGTERM no longer ended it; a link loop in the cache folder
// ended it at start or held its loading for ever.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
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

// Opens the writing end of each FIFO, writes a little and closes it: a
// reader waiting in open() goes on and meets the end, one waiting in read()
// on a FIFO it opened to write as well gets the bytes, so a failing trial
// still ends.
void WakeFifoReaders(const std::vector<std::string>& fifos) {
    static constexpr char Zeros[64] = {};
    for (const std::string& path : fifos) {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) continue;
        static_cast<void>(::write(writer, Zeros, sizeof Zeros));
        ::close(writer);
    }
}

// Where a round puts its stand-ins.
enum class Places {
    EveryFile,
    SideFilesOfKeptDatabases,
};

const char* PlacesName(Places places) {
    return places == Places::EveryFile ? "every file" : "side files of kept databases";
}

// A database with a page of data in it, as an earlier run leaves one.
bool MakeKeptDatabase(const fs::path& path) {
    if (!test::MakePrivateFolders(path.parent_path())) return false;
    sqlite3* db = nullptr;
    const bool made = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "CREATE TABLE kept(x); INSERT INTO kept VALUES(1)", nullptr,
                                   nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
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
    struct Round {
        Places places;
        test::NonFile standIn;
    };
    std::vector<Round> rounds;
    for (const Places places : {Places::EveryFile, Places::SideFilesOfKeptDatabases}) {
        for (const test::NonFile standIn : test::NonFiles) rounds.push_back({places, standIn});
    }
    bool firstRound = true;
    for (const auto& [places, standIn] : rounds) {
        SCOPED_TRACE(std::string(test::NonFileName(standIn)) + " at " + PlacesName(places));
        for (const fs::directory_entry& entry : fs::directory_iterator(home))
            fs::remove_all(entry.path());
        const fs::path elsewhere = home / "elsewhere";
        ASSERT_TRUE(test::MakePrivateFolders(elsewhere));
        const bool sideFilesOnly = places == Places::SideFilesOfKeptDatabases;
        // The databases first: SQLite removes side files beside an empty one.
        std::set<fs::path> kept;
        for (const test::ClientUserFile& file : test::ClientUserFiles()) {
            if (sideFilesOnly && !file.sideFileOf.empty())
                kept.insert(file.DatabaseIn(data, cache));
        }
        for (const fs::path& database : kept) ASSERT_TRUE(MakeKeptDatabase(database)) << database;
        std::vector<const test::ClientUserFile*> placed;
        std::vector<std::string> fifos;
        for (std::size_t i = 0; i < test::ClientUserFiles().size(); ++i) {
            const test::ClientUserFile& file = test::ClientUserFiles()[i];
            if (sideFilesOnly && file.sideFileOf.empty()) continue;
            const fs::path path = file.In(data, cache);
            ASSERT_TRUE(test::PlaceStandIn(standIn, path, elsewhere / std::to_string(i))) << path;
            placed.push_back(&file);
            if (standIn == test::NonFile::Fifo) fifos.push_back(path.string());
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
        for (const test::ClientUserFile* file : placed) {
            if (!file->logged ||
                (file->read == test::ClientUserFile::Read::OncePerProcess && !firstRound))
                continue;
            EXPECT_GE(log->Count(file->In(data, cache).string() + " is "), 1u)
                << file->path << " is not named in the log";
        }
        EXPECT_TRUE(fs::is_empty(elsewhere));
        firstRound = false;
    }
}

}  // namespace
}  // namespace userfilestrial
}  // namespace mrth
