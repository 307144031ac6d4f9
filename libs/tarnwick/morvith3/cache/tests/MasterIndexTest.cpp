/*
 * Checks that MasterIndex::decode yields entries only for a well-formed container whose signature
 * matches the key, and otherwise returns null with a status naming the reason. The first test
 * reads back the fields of a correctly signed index. The second starts from the same entries,
 * breaks one property at a time and expects the matching status.
 */
#include <gtest/gtest.h>

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"

namespace mrth::tarnwick {
namespace {

// The position in the list is the archive id, so these are archives 0 and 1. The negative extra in
// the first shows that the sign survives encoding and decoding.
std::vector<test::SignedMasterEntry> TwoEntries() {
    const std::vector<std::uint8_t> index0{7, 0, 0, 0, 1};
    const std::vector<std::uint8_t> index1{7, 0, 0, 0, 2, 9};
    auto first = test::MasterEntryFor(index0, 3, 40);
    first.extra = -5;
    return {first, test::MasterEntryFor(index1, 4, 12)};
}

TEST(MasterIndex, SignedWithTheKeyPassesAndGivesItsEntries) {
    const auto key =
        RsaPublicKey::fromDecimal(test::MasterTestKeyExponent, test::MasterTestKeyModulus);
    ASSERT_NE(key, nullptr);
    const auto entries = TwoEntries();
    // Starts at a failure value, so Accepted below must have been set by decode.
    MasterIndex::Status status = MasterIndex::Status::Malformed;
    const auto index =
        MasterIndex::decode(test::BuildSignedMasterIndex(entries), key.get(), status);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(status, MasterIndex::Status::Accepted);
    EXPECT_EQ(index->lastArchive(), 1);
    ASSERT_NE(index->entry(0), nullptr);
    EXPECT_EQ(index->entry(0)->m_crc, entries[0].crc);
    EXPECT_EQ(index->entry(0)->m_version, 3);
    EXPECT_EQ(index->entry(0)->m_groupBound, 40);
    EXPECT_EQ(index->entry(0)->m_extra, -5);
    EXPECT_EQ(index->entry(1)->m_digest, entries[1].digest);
    EXPECT_EQ(index->entry(2), nullptr);
    EXPECT_EQ(index->entry(-1), nullptr);

    // No entries is still a valid signed index, with -1 as its last archive rather than a null
    // result.
    const auto empty = MasterIndex::decode(test::BuildSignedMasterIndex({}), key.get(), status);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->lastArchive(), -1);
}

TEST(MasterIndex, RefusesWhatIsNotSignedByTheKeyOrDoesNotHold) {
    const auto key =
        RsaPublicKey::fromDecimal(test::MasterTestKeyExponent, test::MasterTestKeyModulus);
    const auto good = test::BuildSignedMasterIndex(TwoEntries());

    auto tampered = good;
    // The entries begin at byte 6, after the type byte, the four bytes of L and one more byte.
    // Each takes 80 bytes, so entry 1 starts at 86 and this flips a bit in byte 91.
    tampered[6 + 80 + 5] ^= 1;  // entry 1's version
    // The bare digest block, cut to 64 bytes, with L to match.
    auto shortBlock = test::BuildSignedMasterIndex(TwoEntries(), test::MasterSignature::None);
    shortBlock.pop_back();
    // L leaves out the type byte and its own four bytes, hence the 5. Without the update L would
    // reach past the end and the case would end as Malformed before testing the block size.
    test::StoreU32(shortBlock, 1, static_cast<std::uint32_t>(shortBlock.size() - 5));
    auto lengthBelowEntries = good;
    // Gives 160, one less than the leading byte and two 80-byte entries need.
    test::StoreU32(lengthBelowEntries, 1, 1 + 80 * 2 - 1);
    // One byte short: L now reaches past the end. (A copy then pop_back
    // reads to g++ 12 at -O2 as a possibly empty vector losing its byte -1.)
    const std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
    auto notAContainer = good;
    notAContainer[0] = 1;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool keyed;
        MasterIndex::Status status;
    };
    const Case cases[] = {
        {"no key", good, false, MasterIndex::Status::NoKey},
        {"tampered entry", tampered, true, MasterIndex::Status::BadSignature},
        {"unsigned digest block",
         test::BuildSignedMasterIndex(TwoEntries(), test::MasterSignature::None), true,
         MasterIndex::Status::BadSignature},
        {"64-byte block", shortBlock, true, MasterIndex::Status::BadSignature},
        {"L below the entries", lengthBelowEntries, true, MasterIndex::Status::Malformed},
        {"L past the end", cut, true, MasterIndex::Status::Malformed},
        {"type byte not 0", notAContainer, true, MasterIndex::Status::Malformed},
        {"header cut", {0, 0, 0}, true, MasterIndex::Status::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at Accepted, so a refusal that forgot to set the status would show.
        MasterIndex::Status status = MasterIndex::Status::Accepted;
        EXPECT_EQ(MasterIndex::decode(c.bytes, c.keyed ? key.get() : nullptr, status), nullptr);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
