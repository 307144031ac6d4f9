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
//
// Then the hostile-database table: the price list and the loot tracker each
// in turn a view in place of one of their tables over a query that never
// ends, a trigger on one that runs such a query in every write, a table of
// another shape, a table of no use, random bytes, or a thousand tables.
// Signed in, the client reads a price (the price list downloaded and
// imported) and runs the loot tracker's writes and reads; each file is kept
// aside, named in the log, and made anew; SIGTERM ends the client with 0. A
// view in place of the price list's meta held the client in "Loading stage
// 0", a trigger on its prices held the import, and with it SIGTERM, for
// ever; a foreign loot tracker was refused at every login for good.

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
#include <span>
#include <thread>
#include <tuple>
#include <vector>

#include "localworld/LocalWorld.h"
#include "localworld/SampleTradingPost.h"
#include "platform/FileLocations.h"
#include "platform/os/OsSignals.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/HostileDatabase.h"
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

struct Probed {
    std::mutex mutex;
    test::TitleView title;
    bool titleShown = false;
    bool inVillage = false;
    // The price of the traded item, once the price list is imported.
    std::int32_t price = -1;
    // The loot tracker's answers once written: sources counted, the first
    // loot row's count, the ignore patterns.
    bool lootProbed = false;
    std::int32_t lootSources = -1;
    std::int32_t lootCount = -1;
    std::int32_t ignorePatterns = -1;
};

// Once in the village, asks the traded item's price on every tick (the
// first query starts the download, a later one imports it) and writes and
// reads the loot tracker once: every table's statements run.
class ProbeClient final : public tarnwick::Client {
public:
    ProbeClient(ErrorReporter& reporter, Probed& probed) : Client(reporter), m_probed(probed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_probed.mutex);
        test::ObserveTitle(*this, m_probed.title);
        m_probed.titleShown |= m_probed.title.ready;
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        if (!player || !player->isVisible()) return;
        m_probed.inVillage = true;
        const tarnwick::PriceDatabase::Price price = tarnwick::PriceDatabase::lookupPrice(
            priceDatabase(), test::SampleTradingPost::TradedItem);
        if (price.status == tarnwick::PriceDatabase::PriceStatus::Found)
            m_probed.price = price.price;
        if (m_probed.lootProbed) return;
        using Name = tarnwick::LootTrackerDb::NameStatement;
        tarnwick::LootTrackerDb& tracker = lootTracker();
        tracker.runNameStatement(Name::AddSource, "Villager");
        tracker.runNameStatement(Name::CountSource, "Villager");
        tracker.addLoot(test::SampleTradingPost::OtherItem, 3, "Villager");
        tracker.runNameStatement(Name::AddIgnorePattern, "*bones*");
        m_probed.lootSources = tracker.countSources();
        m_probed.lootCount = tracker.getLootEntry(tracker.getSourceId("Villager"), 1).count;
        m_probed.ignorePatterns = tracker.countIgnorePatterns();
        m_probed.lootProbed = true;
    }

private:
    Probed& m_probed;
};

using ProbeSeam = test::TrialSeam<ProbeClient, Probed>;

TEST(HostileDatabaseTrial, AHostileDatabaseHoldsNeitherTheClientNorItsEnd) {
    test::ApplicationEnvironment environment;
    const fs::path home = std::getenv("HOME");
    const fs::path data = home / "data";
    const fs::path product = data / "Morvith/Vethra Valdrenn";
    const fs::path prices = product / tarnwick::PriceDatabase::FileName;
    const fs::path tracker = data / test::ClientAccountFolder / tarnwick::LootTrackerDb::FileName;
    const std::vector<test::HostileCase> priceCases = test::HostileCases(test::PriceListTables);
    const std::vector<test::HostileCase> lootCases = test::HostileCases(test::LootTrackerTables);
    // A round a loot case, the price cases in turn beside them.
    for (std::size_t round = 0; round < std::max(priceCases.size(), lootCases.size()); ++round) {
        const test::HostileCase& priceCase = priceCases[round % priceCases.size()];
        const test::HostileCase& lootCase = lootCases[round % lootCases.size()];
        SCOPED_TRACE("price list: " + priceCase.Name() + "; loot tracker: " + lootCase.Name());
        for (const fs::directory_entry& entry : fs::directory_iterator(home))
            fs::remove_all(entry.path());
        std::string error;
        using Tables = std::span<const test::OwnedTable>;
        for (const auto& [path, tables, hostile] :
             {std::tuple{prices, Tables(test::PriceListTables), priceCase},
              std::tuple{tracker, Tables(test::LootTrackerTables), lootCase}}) {
            ASSERT_TRUE(test::MakePrivateFolders(path.parent_path()));
            ASSERT_TRUE(test::MakeHostileDatabase(path.string(), tables, hostile, error)) << error;
        }

        test::LocalWorld::Options options;
        options.content = test::LocalWorld::Content::SampleWorld;
        auto world = test::LocalWorld::Start(options, error);
        ASSERT_NE(world, nullptr) << error;
        ErrorReporter reporter;
        Probed probed;
        ProbeSeam::reporter = &reporter;
        ProbeSeam::observed = &probed;
        const auto look = test::LockedReader(probed);
        const test::TitleRoad road(
            [](SDL_Event event) { test::PostWindowEvent(ProbeSeam::app, event); },
            [&] { return look([](Probed& o) { return o.title; }); });
        std::thread watcher([&] {
            const bool signedIn = road.SignInWithSteam();
            EXPECT_TRUE(signedIn) << look([](Probed& o) { return o.title.lines; });
            EXPECT_TRUE(signedIn && test::WaitUntil(TrialPatience, [&] {
                            return look([](Probed& o) { return o.price >= 0 && o.lootProbed; });
                        }))
                << "game state " << look([](Probed& o) { return o.title.gameState; });
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        });
        const auto log = test::CapturedLog::Attach();
        const int code =
            test::RunTrialProgram<ProbeSeam::app, ProbeSeam::MakeClient>(world->SettingsFile());
        test::CapturedLog::Detach(log);
        watcher.join();
        os::ClearQuitSignal();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(look([](Probed& o) { return o.titleShown && o.inVillage; }));
        EXPECT_EQ(look([](Probed& o) { return o.price; }),
                  test::SampleTradingPost::TradedItemPrice);
        EXPECT_EQ(look([](Probed& o) {
                      return std::tuple{o.lootSources, o.lootCount, o.ignorePatterns};
                  }),
                  std::tuple(1, 3, 1));
        for (const fs::path& path : {prices, tracker}) {
            const std::string kept = path.string() + ".damaged-1";
            EXPECT_EQ(
                log->Count(path.string() + " is damaged: kept as " + kept + ", a new one made ("),
                1u)
                << testing::PrintToString(log->lines);
            EXPECT_TRUE(fs::is_regular_file(kept)) << kept;
        }
    }
}

}  // namespace
}  // namespace userfilestrial
}  // namespace mrth
