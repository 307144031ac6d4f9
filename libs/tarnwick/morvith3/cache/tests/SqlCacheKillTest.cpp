#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tarnwick/morvith3/cache/tests/SqlStoreFixture.h"
#include "testsupport/ForkedProcess.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t Groups = 16;
constexpr std::size_t GroupBytes = 5000;  // several pages a row, with overflow pages

// A writer that never stops on its own: each pass stores every group of
// both archives again with a new version, in one batch per archive. The
// rounds run on the writer's own thread, so it keeps the processor however
// busy the machine is.
int WriteForever(DornSqlCache& store, test::ForkedProcess::Channel& channel, std::int32_t round) {
    // Made ahead, so the writer spends its time writing: four versions in turn.
    constexpr std::int32_t Versions = 4;
    std::vector<std::vector<TestGroup>> made(Versions);
    for (std::int32_t v = 0; v < Versions; ++v) {
        for (std::int32_t group = 0; group < Groups; ++group) {
            made[v].push_back(MakeGroup(group, round * 100 + v, GroupBytes));
        }
    }
    for (std::int32_t pass = 0; pass < 100000; ++pass) {
        for (const TestGroup& group : made[pass % Versions]) {
            store.queueWrite(1, group.id, test::MakeBuffer(group.container),
                             static_cast<std::int32_t>(group.crc), group.version, 2);
            store.queueWrite(2, group.id, test::MakeBuffer(group.payload),
                             static_cast<std::int32_t>(group.crc), group.version, 1);
        }
        Drain(store);
        if (pass == 0) channel.Send(1);  // every group is stored once
    }
    return 0;
}

TEST_F(SqlStoreTest, KilledWriterLeavesTheRightBytesOrMissingNeverOthers) {
#if defined(MRTH_TSAN)
    GTEST_SKIP() << "forks a writer; runs in the other builds";
#endif
    std::mt19937 random(20261216);
    std::int32_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    // A few dozen rounds, or as many as fit in a few seconds on a busy machine.
    for (std::int32_t round = 1;
         round <= 36 &&
         (round <= 3 || std::chrono::steady_clock::now() - start < std::chrono::seconds(8));
         ++round) {
        SCOPED_TRACE(round);
        {
            test::ForkedProcess writer([&](test::ForkedProcess::Channel& channel) {
                auto store = MakeStore();
                return WriteForever(*store, channel, round);
            });
            ASSERT_TRUE(writer.Started());
            std::int32_t ready = 0;
            ASSERT_TRUE(writer.Receive(ready));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
            writer.Kill();
            EXPECT_EQ(writer.Wait(), -1);
        }

        // Each row claims a version; a fresh store must give that version's
        // bytes or nothing.
        auto store = MakeStore();
        std::map<std::pair<std::int32_t, std::int32_t>, Bytes> expected;
        for (const std::int32_t archive : {1, 2}) {
            std::vector<std::int32_t> versions(Groups, 0);
            {
                SideConnection side(DbPath(archive));
                for (std::int32_t group = 0; group < Groups; ++group) {
                    const std::int64_t version = side.Integer(
                        "SELECT VERSION FROM cache WHERE KEY = " + std::to_string(group));
                    versions[group] = version > 0 ? static_cast<std::int32_t>(version) : 0;
                }
            }
            for (std::int32_t group = 0; group < Groups; ++group) {
                const TestGroup made = MakeGroup(group, versions[group], GroupBytes);
                expected[{archive, group}] = made.payload;
                const auto index = MakeIndex({made});
                Read(*store, *index, archive, group);
            }
        }
        Drain(*store);
        RecordingListener listener;
        store->takeResults(listener);
        EXPECT_EQ(listener.found.size() + listener.missing.size(), 2u * Groups);
        for (const SqlReadResult& result : listener.found) {
            SCOPED_TRACE(testing::Message() << result.job.archive << "/" << result.job.group);
            EXPECT_EQ(BytesOf(result.job.data), (expected[{result.job.archive, result.job.group}]));
        }
        found += static_cast<std::int32_t>(listener.found.size());

        // Whatever the kill left, the archives still take writes and serve
        // them: none is stalled.
        listener.clear();
        for (const std::int32_t archive : {1, 2}) {
            std::vector<TestGroup> groups;
            for (std::int32_t group = 0; group < Groups; ++group) {
                groups.push_back(MakeGroup(group, 9000 + round, GroupBytes));
            }
            for (int attempt = 0; attempt < 2; ++attempt) {
                // A damaged file fails its first batch and is made anew;
                // the worker would fetch those groups again.
                QueueWrites(*store, groups, archive);
                Drain(*store);
            }
            const auto index = MakeIndex(groups);
            for (const TestGroup& group : groups) Read(*store, *index, archive, group.id);
        }
        Drain(*store);
        EXPECT_EQ(store->pendingJobs(), 0u);
        store->takeResults(listener);
        EXPECT_EQ(listener.found.size(), 2u * Groups);
        EXPECT_TRUE(listener.missing.empty());
    }
    // Most groups survive a kill between batches; a kill inside one leaves
    // some missing. Never other bytes.
    EXPECT_GT(found, 0);
}

// Overwrites one page of a database file (1-based) with junk, keeping the
// first page, so the file still opens.
void DamagePage(const std::string& path, std::int64_t page, std::int64_t pageSize) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, static_cast<long>((page - 1) * pageSize), SEEK_SET), 0);
    const Bytes junk(static_cast<std::size_t>(pageSize), 0xA5);
    EXPECT_EQ(std::fwrite(junk.data(), 1, junk.size(), file), junk.size());
    std::fclose(file);
}

TEST_F(SqlStoreTest, DamagedDatabaseThatStillOpensIsMadeAnew) {
    std::vector<TestGroup> first;
    for (std::int32_t group = 0; group < Groups; ++group)
        first.push_back(MakeGroup(group, 1, GroupBytes));
    Store(first);
    const std::string path = DbPath(1);
    std::int64_t pageSize = 0;
    {
        SideConnection side(path);
        pageSize = side.Integer("PRAGMA page_size");
        ASSERT_GT(side.Integer("PRAGMA page_count"), 4);
    }
    // The root page of the group table: the schema on page 1 still reads.
    DamagePage(path, 2, pageSize);

    auto store = MakeStore();
    RecordingListener listener;
    std::vector<TestGroup> second;
    for (std::int32_t group = 0; group < Groups; ++group)
        second.push_back(MakeGroup(group, 2, GroupBytes));
    const auto index = MakeIndex(second);
    // One batch meets the damage; reads queued beside it answer, too.
    QueueWrites(*store, second);
    for (const TestGroup& group : second) Read(*store, *index, 1, group.id);
    Drain(*store);
    EXPECT_EQ(store->pendingJobs(), 0u);
    store->takeResults(listener);
    EXPECT_EQ(listener.found.size() + listener.missing.size(), second.size());
    for (const SqlReadResult& result : listener.found) {
        EXPECT_EQ(BytesOf(result.job.data),
                  second[static_cast<std::size_t>(result.job.group)].payload);
    }
    {
        // The file was made anew: whole again, and no row of the first version.
        SideConnection side(path);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(side.Handle(), "PRAGMA integrity_check", -1, &check, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        EXPECT_EQ(side.Integer("SELECT COUNT(*) FROM cache WHERE VERSION = 1"), 0);
    }

    // Writes and reads after it work as ever.
    listener.clear();
    QueueWrites(*store, second);
    Drain(*store);
    for (const TestGroup& group : second) Read(*store, *index, 1, group.id);
    Drain(*store);
    store->takeResults(listener);
    ASSERT_EQ(listener.found.size(), second.size());
    for (const SqlReadResult& result : listener.found) {
        EXPECT_EQ(BytesOf(result.job.data),
                  second[static_cast<std::size_t>(result.job.group)].payload);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
