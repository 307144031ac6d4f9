/*
 * Puts the store under load from several threads at once and counts the answers. Three producers
 * each queue a write and a read of the same group, one of them also moves the store midway, and a
 * taker collects results until all 450 reads are answered. Found groups must have the right bytes;
 * a missing answer is allowed and counts too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tarnwick/morvith3/cache/tests/SqlStoreFixture.h"

namespace mrth::tarnwick {
namespace {

// The store thread, three producers, a taker of results and a move run at
// once: every read must be answered, and the lists, claims and states stay
// consistent (the ThreadSanitizer build checks the sharing).
TEST_F(SqlStoreTest, ProducersTheStoreThreadAndAMoveShareTheStore) {
    constexpr std::int32_t Producers = 3;
    constexpr std::int32_t ReadsEach = 150;
    auto store = MakeStore();
    ASSERT_TRUE(store->start());
    std::vector<TestGroup> groups;
    for (std::int32_t id = 0; id < 40; ++id) groups.push_back(MakeGroup(id, 1, 200));
    const auto index = MakeIndex(groups);

    std::atomic<std::int32_t> answered{0};
    std::atomic<std::int32_t> wrongBytes{0};
    std::atomic<bool> producing{true};
    std::atomic<bool> giveUp{false};
    std::thread taker([&] {
        RecordingListener listener;
        while (!giveUp.load() && (producing.load() || answered.load() < Producers * ReadsEach)) {
            store->takeResults(listener);
            for (const SqlReadResult& result : listener.found) {
                // The ids run from 0 to 39 in the order the groups were made, so an id is also its
                // place in the list.
                const Bytes& payload = groups[static_cast<std::size_t>(result.job.group)].payload;
                if (BytesOf(result.job.data) != payload) wrongBytes.fetch_add(1);
            }
            answered.fetch_add(
                static_cast<std::int32_t>(listener.found.size() + listener.missing.size()));
            listener.clear();
            if (answered.load() >= Producers * ReadsEach) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> producers;
    for (std::int32_t p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            for (std::int32_t i = 0; i < ReadsEach; ++i) {
                const TestGroup& group =
                    groups[static_cast<std::size_t>((i * 7 + p) % groups.size())];
                // Even groups go to archive 1 and odd ones to archive 2: for p = 1 and i = 2 the
                // group is 15 and the archive 1 + 3 % 2 = 2.
                const std::int32_t archive = 1 + (i + p) % 2;
                const Bytes& stored = archive == 1 ? group.container : group.payload;
                store->queueWrite(archive, group.id, test::MakeBuffer(stored),
                                  static_cast<std::int32_t>(group.crc), group.version,
                                  archive == 1 ? 2 : 1);
                store->queueRead(archive, group.id, *index, archive == 1 ? 2 : 1, i % 4, i % 3 == 0,
                                 false);
                static_cast<void>(store->groupState(archive, group.id));
                // Happens once, at i = 75, while the other producers may still be queueing.
                if (p == 0 && i == ReadsEach / 2) store->moveTo(FilePath(m_dir / "moved"));
            }
        });
    }
    for (std::thread& producer : producers) producer.join();
    producing.store(false);
    // Waits about a minute at least before giving up, so a lost answer fails the count below
    // instead of hanging the test.
    for (int i = 0; i < 60000 && answered.load() < Producers * ReadsEach; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    giveUp.store(true);
    taker.join();
    store->stop();
    EXPECT_EQ(answered.load(), Producers * ReadsEach);
    EXPECT_EQ(wrongBytes.load(), 0);
    EXPECT_EQ(store->openDatabases(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
