#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/OsSteamStandIn.h"
#include "testsupport/Fifo.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

// Records each delivery of one callback id.
template <typename Param>
class Recorder final : public os::SteamCallback {
public:
    // The payload arrives untyped and is copied byte by byte, so Param must be trivially copyable
    // and be the type delivered under the registered id. The copy lets a test look at it after Run
    // has returned.
    void Run(const void* param) override {
        Param copy;
        std::memcpy(static_cast<void*>(&copy), param, sizeof(Param));
        heard.push_back(copy);
    }
    std::size_t ParamBytes() const override { return sizeof(Param); }
    std::vector<Param> heard;
};

// The two ids come back in the stats answer and the token comes back as the ticket bytes, so the
// tests compare against these values.
os::SteamStandInSettings Settings(const std::string& statsFile) {
    os::SteamStandInSettings settings;
    settings.appId = 4711;
    settings.userId = 76561190000000001ull;
    settings.token = "token";
    settings.statsFilePath = statsFile;
    return settings;
}

using test::ReadFileText;
using test::WriteFileText;

TEST(SteamStandIn, AbsentBySettingRefusesToStart) {
    os::SteamStandInSettings settings = Settings("");
    settings.present = false;
    os::SteamStandIn steam(settings);
    EXPECT_FALSE(steam.Init());
    std::uint8_t buffer[16];
    // Starts at a nonzero value so that the 0 below shows the refused call wrote it.
    std::uint32_t length = 7;
    EXPECT_EQ(steam.GetAuthSessionTicket(buffer, sizeof buffer, &length), os::SteamInvalidTicket);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(steam.RequestCurrentStats());
    EXPECT_EQ(steam.QueuedCallbackCount(), 0u);
}

// The handle and the ticket bytes are ready when the call returns; only the response waits in the
// queue. It carries the same handle, which ties it to its request.
TEST(SteamStandIn, DeliversCallbacksOnlyInsideRunCallbacks) {
    os::SteamStandIn steam(Settings(""));
    ASSERT_TRUE(steam.Init());
    Recorder<os::SteamTicketResponse> tickets;
    steam.RegisterCallback(tickets, os::SteamTicketResponseId);
    EXPECT_EQ(steam.RegisteredCallbackCount(), 1u);

    std::uint8_t buffer[16] = {};
    std::uint32_t length = 0;
    const std::uint32_t handle = steam.GetAuthSessionTicket(buffer, sizeof buffer, &length);
    ASSERT_NE(handle, os::SteamInvalidTicket);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), length), "token");
    EXPECT_TRUE(tickets.heard.empty());

    steam.RunCallbacks();
    ASSERT_EQ(tickets.heard.size(), 1u);
    EXPECT_EQ(tickets.heard[0].ticket, handle);
    EXPECT_EQ(tickets.heard[0].result, os::SteamResultOk);
    steam.RunCallbacks();
    // Delivery removes the answer from the queue, so a second run does not repeat it.
    EXPECT_EQ(tickets.heard.size(), 1u);

    steam.UnregisterCallback(tickets);
    EXPECT_FALSE(tickets.IsRegistered());
    EXPECT_EQ(steam.RegisteredCallbackCount(), 0u);
}

TEST(SteamStandIn, RegistrationsOutlivingItAreLetGo) {
    Recorder<os::SteamTicketResponse> tickets;
    {
        os::SteamStandIn steam(Settings(""));
        steam.RegisterCallback(tickets, os::SteamTicketResponseId);
    }
    EXPECT_FALSE(tickets.IsRegistered());  // and its destructor calls no one
}

// The first instance writes the file and is destroyed at the end of its block, so what the second
// one reads can only have come from disk.
TEST(SteamStandIn, StatsAndAchievementsSurviveARestartThroughTheFile) {
    test::TempDir dir;
    // The data folder may not exist yet.
    const std::string file = dir / "data/steam_stats.txt";
    {
        os::SteamStandIn steam(Settings(file));
        ASSERT_TRUE(steam.Init());
        Recorder<os::SteamStatsReceived> received;
        Recorder<os::SteamStatsStored> stored;
        Recorder<os::SteamAchievementStored> achievements;
        steam.RegisterCallback(received, os::SteamStatsReceivedId);
        steam.RegisterCallback(stored, os::SteamStatsStoredId);
        steam.RegisterCallback(achievements, os::SteamAchievementStoredId);

        std::int32_t value = 0;
        EXPECT_FALSE(steam.SetStat("kills", 1));  // not before the stats arrived
        ASSERT_TRUE(steam.RequestCurrentStats());
        steam.RunCallbacks();
        ASSERT_EQ(received.heard.size(), 1u);
        EXPECT_EQ(received.heard[0].result, os::SteamResultOk);
        EXPECT_EQ(received.heard[0].gameId, 4711u);
        EXPECT_EQ(received.heard[0].userId, 76561190000000001ull);

        // Reading an unset stat fails and does not report 0, so callers can tell the two apart.
        EXPECT_FALSE(steam.GetStat("kills", &value));  // never set
        EXPECT_TRUE(steam.SetStat("kills", -42));
        // The largest 32-bit value has to survive being written as text and parsed again.
        EXPECT_TRUE(steam.SetStat("deaths", 2147483647));
        EXPECT_TRUE(steam.SetAchievement("FIRST_BLOOD"));
        EXPECT_TRUE(steam.SetAchievement("GONE"));
        EXPECT_TRUE(steam.ClearAchievement("GONE"));
        // A space would split the name into two fields in the stats file, and an empty name would
        // leave a field out. Names are therefore refused here, before they can make the file
        // unreadable. The length limit is tested one byte past its maximum.
        EXPECT_FALSE(steam.SetStat("has space", 1));
        EXPECT_FALSE(steam.SetStat("", 1));
        EXPECT_FALSE(
            steam.SetAchievement(std::string(os::SteamStandIn::MaxNameBytes + 1, 'A').c_str()));
        ASSERT_TRUE(steam.StoreStats());
        steam.RunCallbacks();
        ASSERT_EQ(stored.heard.size(), 1u);
        EXPECT_EQ(stored.heard[0].result, os::SteamResultOk);
        // Only FIRST_BLOOD is reported: GONE was set and cleared again before the store.
        ASSERT_EQ(achievements.heard.size(), 1u);
        EXPECT_STREQ(achievements.heard[0].name, "FIRST_BLOOD");

        // A second store reports no achievement again.
        ASSERT_TRUE(steam.StoreStats());
        steam.RunCallbacks();
        EXPECT_EQ(stored.heard.size(), 2u);
        EXPECT_EQ(achievements.heard.size(), 1u);
        steam.Shutdown();
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits. The file and the folder made for it are open to their
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir / "data").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    os::SteamStandIn restarted(Settings(file));
    ASSERT_TRUE(restarted.Init());
    // The values are read below without running callbacks: the file is loaded inside this call,
    // and the queued answer only reports the outcome.
    ASSERT_TRUE(restarted.RequestCurrentStats());
    std::int32_t value = 0;
    bool achieved = false;
    ASSERT_TRUE(restarted.GetStat("kills", &value));
    EXPECT_EQ(value, -42);
    ASSERT_TRUE(restarted.GetStat("deaths", &value));
    EXPECT_EQ(value, 2147483647);
    ASSERT_TRUE(restarted.GetAchievement("FIRST_BLOOD", &achieved));
    EXPECT_TRUE(achieved);
    // The cleared achievement is still found after the restart, as known but not achieved.
    ASSERT_TRUE(restarted.GetAchievement("GONE", &achieved));
    EXPECT_FALSE(achieved);
}

// The request itself returns true even for a bad file; the failure shows in the queued result and
// in StatsError. From then on setting and storing are refused, which keeps a damaged file from
// being overwritten.
TEST(SteamStandIn, RefusesAMalformedStatsFileAndLeavesItAlone) {
    struct Case {
        const char* name;
        std::string contents;
    };
    // Each entry breaks one rule of the format. 2147483648 is one above the largest 32-bit value,
    // and the last entry passes the size limit by the 16 bytes of its header line.
    const Case cases[] = {
        {"no header", "stat kills 1\n"},
        {"unknown kind", "standin-stats 1\nscore kills 1\n"},
        {"value not a number", "standin-stats 1\nstat kills 1x\n"},
        {"value out of range", "standin-stats 1\nstat kills 2147483648\n"},
        {"achievement not 0 or 1", "standin-stats 1\nachievement A 2\n"},
        {"missing field", "standin-stats 1\nstat kills\n"},
        {"extra field", "standin-stats 1\nstat kills 1 2\n"},
        {"name too long",
         "standin-stats 1\nstat " + std::string(os::SteamStandIn::MaxNameBytes + 1, 'n') + " 1\n"},
        {"control byte in name", "standin-stats 1\nstat ki\x01lls 1\n"},
        {"too big", "standin-stats 1\n" + std::string(os::SteamStandIn::MaxStatsFileBytes, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string file = dir / "steam_stats.txt";
        WriteFileText(file, c.contents);
        os::SteamStandIn steam(Settings(file));
        ASSERT_TRUE(steam.Init());
        Recorder<os::SteamStatsReceived> received;
        steam.RegisterCallback(received, os::SteamStatsReceivedId);
        ASSERT_TRUE(steam.RequestCurrentStats());
        steam.RunCallbacks();
        ASSERT_EQ(received.heard.size(), 1u);
        EXPECT_EQ(received.heard[0].result, os::SteamResultFail);
        EXPECT_FALSE(steam.StatsError().empty());
        EXPECT_FALSE(steam.SetStat("kills", 5));
        EXPECT_FALSE(steam.StoreStats());
        // Compared in full, so even a partial rewrite or a repaired header would be noticed.
        EXPECT_EQ(ReadFileText(file), c.contents);
    }
    {
        SCOPED_TRACE("a FIFO in its place is not waited on");
        test::TempDir dir;
        // Opening a FIFO for reading normally blocks until a writer appears, which would hang the
        // caller of RequestCurrentStats.
        test::Fifo fifo(dir / "steam_stats.txt");
        ASSERT_TRUE(fifo.Made());
        os::SteamStandIn steam(Settings(fifo.Path()));
        ASSERT_TRUE(steam.Init());
        EXPECT_TRUE(fifo.EndsWithoutWaiting([&steam] { (void)steam.RequestCurrentStats(); }));
        EXPECT_EQ(steam.StatsError(), "the stats file is not a regular file");
    }
}

// The end of the file also ends the last line, so a file saved without a final line feed loses no
// entry.
TEST(SteamStandIn, ReadsAWellFormedFileWithoutATrailingLineFeed) {
    test::TempDir dir;
    const std::string file = dir / "steam_stats.txt";
    WriteFileText(file, "standin-stats 1\nstat kills -7\nachievement WIN 1");
    os::SteamStandIn steam(Settings(file));
    ASSERT_TRUE(steam.Init());
    ASSERT_TRUE(steam.RequestCurrentStats());
    std::int32_t value = 0;
    bool achieved = false;
    ASSERT_TRUE(steam.GetStat("kills", &value));
    EXPECT_EQ(value, -7);
    ASSERT_TRUE(steam.GetAchievement("WIN", &achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(steam.StatsError().empty());
}

// Without a file, stats still work in memory and StoreStats returns true. Only the queued result
// tells that nothing was saved, so callers must not take the return value as proof of a store.
TEST(SteamStandIn, StoreWithoutAFileAnswersAFailedStore) {
    os::SteamStandIn steam(Settings(""));
    ASSERT_TRUE(steam.Init());
    Recorder<os::SteamStatsStored> stored;
    steam.RegisterCallback(stored, os::SteamStatsStoredId);
    ASSERT_TRUE(steam.RequestCurrentStats());
    ASSERT_TRUE(steam.SetStat("kills", 1));
    ASSERT_TRUE(steam.StoreStats());
    steam.RunCallbacks();
    ASSERT_EQ(stored.heard.size(), 1u);
    EXPECT_EQ(stored.heard[0].result, os::SteamResultFail);
}

}  // namespace
}  // namespace mrth
