/*
 * Checks a store of hash and token pairs by comparing its entries with the exact bytes on disk.
 * The fixture points the file locations at a temporary folder, and that must happen before a store
 * is made, since the constructor already reads and may write. The file written is a version byte
 * 1, a count byte and then the pairs, sorted by hash and at most 100 of them. Changes stay in
 * memory until tick() saves them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "web/TotpTrustStore.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = TotpTrustStore::Entry;

using test::ReadFileBytes;
using test::WriteFileBytes;

// Writes both numbers with the highest byte first, eight bytes a pair. The cast to unsigned makes
// the shift work on the plain bits, so -2 becomes FF FF FF FE.
void AppendPair(Bytes& bytes, std::int32_t hash, std::int32_t token) {
    for (const std::int32_t value : {hash, token}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
}

// A header, then count pairs (i * 10 - 7, i) for i = 1..count.
Bytes WithPairs(Bytes header, int count) {
    // Hashes rise with i, giving (3, 1), (13, 2), (23, 3) and so on, so a pair's token can be
    // worked out from its hash. The count byte is part of the header and need not match, which
    // lets a test lie about it.
    for (int i = 1; i <= count; ++i) AppendPair(header, i * 10 - 7, i);
    return header;
}

class TotpTrustStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            SetFileLocations(FilePath(m_temp / "Morvith"), FilePath(m_temp / "random.dat")));
    }
    std::string File() const { return TotpTrustStore::defaultPath().CStr(); }
    std::string OlderCombined() const { return m_temp / "Morvithmorvith_tarnwick_preferences.dat"; }
    std::string OlderTotp() const {
        return m_temp / "Morvithmorvith_tarnwick_preferences_totp.dat";
    }

    mrth::test::TempDir m_temp;
};

TEST_F(TotpTrustStoreTest, FreshStoreIsWrittenPrivately) {
    TotpTrustStore store("tarnwick");
    EXPECT_EQ(store.path().View(), m_temp / "Morvith/Vethra Valdrenn/preferences_totp.dat");
    // The constructor itself has written the file: version 1 and a count of 0, with no tick
    // needed.
    EXPECT_EQ(ReadFileBytes(File()), (Bytes{1, 0}));
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds. File and
    // folder must both be closed to group and others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(std::filesystem::path(File()).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(TotpTrustStoreTest, FullStoreEvictsTheSmallestHash) {
    TotpTrustStore store("tarnwick");
    // This adds the 99 hashes 1001 to 1099, so 1000 below brings the store to exactly 100, its
    // limit.
    for (int hash = 1001; hash < 1100; ++hash) store.set(hash, hash + 1);
    store.set(1000, 7);  // the smallest, set last
    ASSERT_EQ(store.entries().size(), 100u);
    // Room is made by the hash and not by age: 1000 goes although it was set last. get() then
    // answers 0, as for any unknown hash.
    store.set(5000, 1);
    EXPECT_EQ(store.entries().size(), 100u);
    EXPECT_EQ(store.get(1000), 0);
    EXPECT_EQ(store.get(5000), 1);
    EXPECT_EQ(store.entries().front().hash, 1001);

    store.set(1050, 77);  // the same hash: its token, nothing evicted
    EXPECT_EQ(store.entries().size(), 100u);
    EXPECT_EQ(store.get(1050), 77);
    EXPECT_EQ(store.get(1001), 1002);

    store.set(-5, 3);  // below all: the smallest goes, the new one stays
    EXPECT_EQ(store.get(1001), 0);
    EXPECT_EQ(store.entries().front(), (Entry{-5, 3}));
    EXPECT_TRUE(std::is_sorted(store.entries().begin(), store.entries().end(),
                               [](const Entry& a, const Entry& b) { return a.hash < b.hash; }));

    store.tick();
    // Two header bytes and 100 pairs of eight bytes make 802, so a full store must come to exactly
    // MaxFileBytes.
    EXPECT_EQ(ReadFileBytes(File()).size(), TotpTrustStore::MaxFileBytes);
    // A second store reads the saved file back, which proves that the pairs and their order
    // survive the trip.
    EXPECT_EQ(TotpTrustStore("tarnwick").entries(), store.entries());
}

TEST_F(TotpTrustStoreTest, SavesOnTheTickAfterAChange) {
    TotpTrustStore store("tarnwick");
    // A new store counts as changed even though its file is already there; the first tick settles
    // that.
    EXPECT_TRUE(store.isChanged());
    store.tick();
    EXPECT_FALSE(store.isChanged());

    store.set(0, 9);  // no login name: nothing
    EXPECT_FALSE(store.isChanged());
    EXPECT_EQ(store.get(0), 0);

    store.set(-2, 0x01020304);
    EXPECT_EQ(ReadFileBytes(File()), (Bytes{1, 0}));
    store.tick();
    EXPECT_EQ(ReadFileBytes(File()), (Bytes{1, 1, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4}));
    // A marker byte put there behind the store's back: it would be gone if the tick wrote
    // anything.
    WriteFileBytes(File(), {9});
    store.tick();  // nothing changed since: nothing written
    EXPECT_EQ(ReadFileBytes(File()), Bytes{9});
}

TEST_F(TotpTrustStoreTest, ReadsOrRefusesTheFile) {
    struct Case {
        const char* name;
        std::string path;  // where the file lies
        Bytes bytes;
        std::size_t entries;
        std::int32_t smallest;  // first hash kept, when any
        bool rewrittenAtOnce;
    };
    // The count says 3 in both byte strings. The first repeats hash 3 with token 99, which must
    // lose to token 1; the second ends five bytes into its third pair, so two whole pairs remain.
    Bytes repeated = WithPairs({1, 3}, 2);
    AppendPair(repeated, 3, 99);
    Bytes cut = WithPairs({1, 3}, 2);
    cut.insert(cut.end(), {0, 0, 0, 33, 0});
    // With 120 pairs the 20 smallest hashes are dropped, and the first one kept is 21 * 10 - 7 =
    // 203. A count byte of 200 is -56 as a signed byte and yields no entries. A refused file is
    // replaced by an empty store at once, while one that was read stays until the tick.
    const Case cases[] = {
        {"current file", File(), WithPairs({1, 3}, 3), 3, 3, false},
        {"current file cut inside a pair", File(), cut, 2, 3, false},
        {"a repeated hash keeps its first token", File(), repeated, 2, 3, false},
        {"count byte 200 reads as negative", File(), WithPairs({1, 200}, 3), 0, 0, false},
        {"more than 100 pairs: the largest kept", File(), WithPairs({1, 120}, 120), 100, 203,
         false},
        {"version byte 2 is refused", File(), WithPairs({2, 3}, 3), 0, 0, true},
        {"an empty file is refused", File(), {}, 0, 0, true},
        {"older trust file", OlderTotp(), WithPairs({1, 2}, 2), 2, 3, false},
        {"older combined file, version 3: count at offset 3", OlderCombined(),
         WithPairs({3, 0, 1, 2}, 2), 2, 3, false},
        {"older combined file, version 4 on: count at offset 4", OlderCombined(),
         WithPairs({12, 0, 1, 2, 3}, 3), 3, 3, false},
        {"older combined file with 120 pairs: 100 kept", OlderCombined(),
         WithPairs({5, 0, 1, 2, 120}, 120), 100, 203, false},
        {"older combined file before version 3 is refused", OlderCombined(), {2, 0, 1}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current file left by the previous case has to go, so that cases with an older file
        // start without one.
        std::filesystem::remove(File());
        WriteFileBytes(c.path, c.bytes);
        TotpTrustStore store("tarnwick");
        ASSERT_EQ(store.entries().size(), c.entries);
        if (c.entries != 0) {
            EXPECT_EQ(store.entries().front().hash, c.smallest);
            // Turns the hash back into its token: (203 + 7) / 10 = 21.
            EXPECT_EQ(store.get(c.smallest), (c.smallest + 7) / 10);
        }
        const Bytes onDisk = ReadFileBytes(File());
        if (c.rewrittenAtOnce) {
            EXPECT_EQ(onDisk, (Bytes{1, 0}));
        } else if (c.path == File()) {
            EXPECT_EQ(onDisk, c.bytes) << "left as it was until the first tick";
        }
        store.tick();
        // After the tick the current file holds the store in today's form, whichever file and
        // version it was read from.
        EXPECT_EQ(ReadFileBytes(File()), store.serialize());
        std::filesystem::remove(c.path);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
