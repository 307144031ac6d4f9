/*
 * Tests the file store that keeps downloaded groups between runs. A test hands DornRequest records
 * to the store through StoreHarness: queueRead and queueWrite pass them to the store thread, while
 * readNow answers on the calling thread. Finished records return on the completion stack, and
 * collect moves them to the done list. A restart is played by ending one harness and making
 * another on the same folder. The harness owns the records, so its store must be stopped before
 * they are freed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cachebuilder/SampleStore.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

// A store over a folder with the records a test hands it and the records
// that come back on the completion stack.
class StoreHarness {
public:
    // The result of open is kept, not checked, because one test expects it to fail. The store
    // refers to the completion stack, which is therefore declared before it.
    explicit StoreHarness(const std::string& folder) : store(completions) {
        result = store.open(FilePath(folder.c_str()));
    }
    // Members are destroyed in reverse order, so the records would go before the store. Stopping
    // the thread here ensures that it no longer touches a record by then.
    ~StoreHarness() { store.stop(); }

    DornRequest& record(std::int32_t archive, std::int32_t group) {
        DornRequest& made = records.emplace_back();
        made.archive = archive;
        made.group = group;
        return made;
    }

    // Imitates a finished download: the bytes and the Ok status are set before the record is
    // queued.
    void write(std::int32_t archive, std::int32_t group, const std::vector<std::uint8_t>& bytes) {
        DornRequest& fetched = record(archive, group);
        fetched.data = BufferOf(bytes);
        fetched.status = DornRequest::Ok;
        store.queueWrite(fetched);
    }

    // Collects completions until count records have come back.
    bool collect(std::size_t count) {
        // The done list grows over the life of the harness, so count is a total. After collect(1),
        // waiting for one more record takes collect(2).
        return PumpUntil(
            [&] {
                store.processDone();
                for (DornRequest* r = completions.takeAll(); r != nullptr; r = r->next)
                    done.push_back(r);
            },
            [&] { return done.size() >= count; });
    }

    DornRequestStack completions;
    DornLocalCache store;
    std::int32_t result = 0;
    // A deque keeps its elements in place when it grows at the end, so references and pointers to
    // earlier records stay valid.
    std::deque<DornRequest> records;
    std::vector<DornRequest*> done;
};

TEST(DornLocalCache, EmptyFolderDisablesTheStore) {
    StoreHarness harness("");
    // An empty path is not an error: open reports 0 and the store merely stays disabled. Reads
    // then answer NotFound, and writes hand the record straight back with written unset.
    EXPECT_EQ(harness.result, 0);
    EXPECT_FALSE(harness.store.enabled());
    EXPECT_FALSE(harness.store.running());
    EXPECT_EQ(harness.store.openArchiveIndex(0), 0);
    DornRequest& read = harness.record(0, 1);
    EXPECT_EQ(harness.store.queueRead(read), CacheResult::NotFound);
    EXPECT_EQ(harness.store.readNow(read), CacheResult::NotFound);

    harness.write(0, 1, Payload(10, 1));
    DornRequest* passed = harness.completions.takeAll();
    ASSERT_NE(passed, nullptr) << "straight to the completion stack, no thread involved";
    EXPECT_EQ(passed, &harness.records.back());
    EXPECT_FALSE(passed->written);
    EXPECT_FALSE(harness.store.requestFlush());
}

TEST(DornLocalCache, MasterIndexIsNeverStoredAndGroup65535NeverRead) {
    test::TempDir dir;
    {
        StoreHarness harness(dir / "data");
        ASSERT_EQ(harness.result, 0);
        harness.write(255, 255, Payload(40, 1));
        DornRequest* passed = harness.completions.takeAll();
        ASSERT_NE(passed, nullptr) << "the master index bypasses the store thread";
        EXPECT_FALSE(passed->written);
    }
    // The inner block has ended the first harness, so no store thread is running when the file is
    // examined.
    EXPECT_EQ(ReadWholeFile(dir / "data/content_cache.idx255").size(), 0u);

    // A store that does hold entries for both (written by the builder).
    test::StoreImage image;
    const auto master = Payload(40, 2);
    const auto last = Payload(30, 3);
    const auto below = Payload(20, 4);
    // The entries really are in the files, so a NotFound below comes from the store's own rule and
    // not from missing data.
    image.add(255, 255, master);
    image.add(0, 65535, last);
    image.add(0, 65534, below);
    std::string error;
    ASSERT_TRUE(image.write(dir / "built", error)) << error;
    StoreHarness harness(dir / "built");
    ASSERT_EQ(harness.store.openArchiveIndex(0), 0);
    struct Case {
        std::int32_t archive, group;
        std::vector<std::uint8_t> bytes;
        const CacheResult& expected;
    };
    // Group 65534 is the counter-check: it lies right below the excluded number and must still be
    // readable, both directly and through the queue.
    const Case cases[] = {{255, 255, master, CacheResult::NotFound},
                          {0, 65535, last, CacheResult::NotFound},
                          {0, 65534, below, CacheResult::Ready}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.archive << "/" << c.group);
        DornRequest& now = harness.record(c.archive, c.group);
        now.crc = CrcOf(c.bytes);
        now.version = 1;
        EXPECT_EQ(harness.store.readNow(now), c.expected);
        DornRequest& queued = harness.record(c.archive, c.group);
        queued.crc = now.crc;
        queued.version = 1;
        EXPECT_EQ(harness.store.queueRead(queued),
                  c.expected == CacheResult::Ready ? CacheResult::Pending : CacheResult::NotFound);
    }
}

TEST(DornLocalCache, RestartServesIdenticalBytesWithTheCrcChecked) {
    test::TempDir dir;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> groups;
    for (std::int32_t i = 0; i < 30; ++i) {
        // Spreads the 30 groups over archives 0, 1 and 255: groups 0 and 1 go to the archives of
        // the same number, group 2 to 255, group 3 to 0 again. Sizes are i * 397 % 5000, so group
        // 0 is empty and group 13 has 161 bytes.
        const std::int32_t archive = i % 3 == 2 ? 255 : i % 3;
        groups[{archive, i}] =
            Payload(static_cast<std::size_t>(i) * 397 % 5000, static_cast<std::uint64_t>(i));
    }
    {
        StoreHarness harness(dir / "data");
        ASSERT_EQ(harness.result, 0);
        ASSERT_EQ(harness.store.openArchiveIndex(0), 0);
        ASSERT_EQ(harness.store.openArchiveIndex(1), 0);
        for (const auto& [key, bytes] : groups) harness.write(key.first, key.second, bytes);
        ASSERT_TRUE(harness.collect(groups.size()));
        for (const DornRequest* r : harness.done) {
            EXPECT_TRUE(r->written) << r->archive << "/" << r->group;
            EXPECT_EQ(r->status, DornRequest::Ok);
        }
        // Handed back only once the bytes are in the file (the store thread
        // writes several groups at once): the logic thread's own handle
        // reads every one at once.
        for (const auto& [key, bytes] : groups) {
            DornRequest& now = harness.record(key.first, key.second);
            ASSERT_EQ(harness.store.readNow(now), CacheResult::Ready)
                << key.first << "/" << key.second;
            EXPECT_EQ(BytesOf(now), bytes);
        }
        EXPECT_TRUE(harness.store.requestFlush());
        EXPECT_FALSE(harness.store.requestFlush()) << "one flush marker at a time";
    }

    // The first harness was destroyed at the end of its block, so this one starts with empty lists
    // and has to find everything in the files.
    StoreHarness harness(dir / "data");
    ASSERT_EQ(harness.result, 0);
    ASSERT_EQ(harness.store.openArchiveIndex(0), 0);
    ASSERT_EQ(harness.store.openArchiveIndex(1), 0);
    for (const auto& [key, bytes] : groups) {
        SCOPED_TRACE(testing::Message() << key.first << "/" << key.second);
        DornRequest& now = harness.record(key.first, key.second);
        now.crc = CrcOf(bytes);
        now.version = 3;
        ASSERT_EQ(harness.store.readNow(now), CacheResult::Ready);
        EXPECT_EQ(BytesOf(now), bytes);

        DornRequest& wrong = harness.record(key.first, key.second);
        // Flipping one bit gives a CRC that cannot match. The mismatch must not mark the group as
        // bad, since the queued read right after it still has to be accepted.
        wrong.crc = now.crc ^ 0x80;
        wrong.version = 3;
        EXPECT_EQ(harness.store.readNow(wrong), CacheResult::NotFound);

        DornRequest& queued = harness.record(key.first, key.second);
        queued.crc = now.crc;
        queued.version = 3;
        ASSERT_EQ(harness.store.queueRead(queued), CacheResult::Pending);
    }
    ASSERT_TRUE(harness.collect(groups.size()));
    for (const DornRequest* r : harness.done) {
        EXPECT_EQ(r->type, DornRequest::StoreRead);
        EXPECT_EQ(r->status, DornRequest::Ok);
        // The bytes are looked up by the record's own archive and group, so the test does not
        // depend on the order of completion.
        EXPECT_EQ(BytesOf(*r), groups.at({r->archive, r->group}));
    }
}

TEST(DornLocalCache, BadGroupsAreNotReadUntilAWriteSucceeds) {
    test::TempDir dir;
    StoreHarness harness(dir / "data");
    ASSERT_EQ(harness.store.openArchiveIndex(4), 0);
    const auto bytes = Payload(900, 7);
    harness.write(4, 12, bytes);
    ASSERT_TRUE(harness.collect(1));

    // The stored bytes are still good, so the two refusals below come from the mark alone.
    harness.store.markBad(4, 12);
    DornRequest& read = harness.record(4, 12);
    EXPECT_EQ(harness.store.readNow(read), CacheResult::NotFound);
    EXPECT_EQ(harness.store.queueRead(read), CacheResult::NotFound);

    harness.write(4, 12, bytes);
    ASSERT_TRUE(harness.collect(2));
    // The mark is checked only after the second write has come back, since the write that lifts it
    // is done by the store thread.
    EXPECT_FALSE(harness.store.isBad(4, 12));
    DornRequest& again = harness.record(4, 12);
    again.crc = CrcOf(bytes);
    again.version = 1;
    EXPECT_EQ(harness.store.readNow(again), CacheResult::Ready);
}

TEST(DornLocalCache, FolderThatCannotBeMadeFailsButTheThreadStillStops) {
    test::TempDir dir;
    // A plain file stands where a folder would be needed, so creating data beneath it fails with
    // ENOTDIR.
    WriteWholeFile(dir / "file", {1});
    StoreHarness harness(dir / "file/data");
    EXPECT_EQ(harness.result, ENOTDIR);
    EXPECT_TRUE(harness.store.running());
    // The thread runs even though open failed, so stop still has work to do. The harness calls
    // stop again on its way out, so a repeated call must do no harm.
    harness.store.stop();
    EXPECT_FALSE(harness.store.running());
}

}  // namespace
}  // namespace mrth::tarnwick
