#include <gtest/gtest.h>

#include <chrono>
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
    // Ten rounds, or as many as fit in a few seconds on a busy machine.
    for (std::int32_t round = 1;
         round <= 10 &&
         (round <= 3 || std::chrono::steady_clock::now() - start < std::chrono::seconds(4));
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
    }
    // Most groups survive a kill between batches; a kill inside one leaves
    // some missing. Never other bytes.
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
