/*
 * Tests the XTEA layer over packed groups, first alone and then through Archive. The cipher is
 * compared with a separate encipher written here, so an error made alike in both directions would
 * still show. The archive test then packs a real group, enciphers it and asks for its files with
 * no key, a wrong key and the right one, in that order, on one archive. What an earlier call
 * leaves behind therefore decides what the later ones find.
 */
#include <gtest/gtest.h>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/GroupCipher.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The textbook XTEA encipher (32 cycles), written here independently of the
// client's cipher, over big-endian blocks from offset 5.
Bytes ReferenceEncipherGroup(Bytes bytes, const XteaKey& key) {
    // Only whole blocks are enciphered and the tail stays in clear: of 20 bytes, 5 to 12 form a
    // block and the last 7 are untouched.
    for (std::size_t at = 5; at + 8 <= bytes.size(); at += 8) {
        std::uint32_t v0 = 0;
        std::uint32_t v1 = 0;
        for (int i = 0; i < 4; ++i) {
            v0 = v0 << 8 | bytes[at + i];
            v1 = v1 << 8 | bytes[at + 4 + i];
        }
        std::uint32_t sum = 0;
        for (int round = 0; round < 32; ++round) {
            // The step of sum lies between the two halves: v0 uses the old sum and its low two
            // bits to pick a key word, v1 the new sum and bits 11 and 12. Moving the addition
            // gives another cipher.
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += 0x9E3779B9u;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(v0 >> (24 - 8 * i));
            bytes[at + 4 + i] = static_cast<std::uint8_t>(v1 >> (24 - 8 * i));
        }
    }
    return bytes;
}

const XteaKey Key{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

TEST(GroupCipher, MatchesAnIndependentEncipher) {
    test::SeededRandom random(1);
    // The lengths surround the block borders: 0, 5 and 12 hold no whole block, 13 exactly one, 14
    // and 20 one with a tail, 21 two, and 100 eleven with 7 bytes over.
    for (const std::size_t length : {0, 5, 12, 13, 14, 20, 21, 100}) {
        SCOPED_TRACE(length);
        const Bytes plain = random.payload(length);
        const Bytes enciphered = ReferenceEncipherGroup(plain, Key);
        Bytes bytes = enciphered;
        xteaDecipherGroup(bytes, Key);
        EXPECT_EQ(bytes, plain);
        xteaEncipherGroup(bytes, Key);
        EXPECT_EQ(bytes, enciphered);
    }
}

TEST(GroupCipher, BlocksStartAfterTheHeader) {
    const Bytes twelve(12, 0x5A);
    Bytes bytes = twelve;
    xteaDecipherGroup(bytes, Key);
    EXPECT_EQ(bytes, twelve);  // no whole block after offset 5

    const Bytes thirteen(13, 0x5A);
    bytes = thirteen;
    xteaDecipherGroup(bytes, Key);
    // The first five bytes stay as they were; the one block, bytes 5 to 12, must change.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 5, thirteen.begin()));
    EXPECT_FALSE(std::equal(bytes.begin() + 5, bytes.end(), thirteen.begin() + 5));
}

TEST(GroupCipher, NoKeyMeansNullOrZeroWords) {
    const XteaKey zero{};
    EXPECT_FALSE(isXteaKeySet(nullptr));
    EXPECT_FALSE(isXteaKeySet(&zero));
    EXPECT_TRUE(isXteaKeySet(&Key));
}

// A wrong key must not destroy the packed data, whether the archive holds
// them alone (deciphered in place, then restored) or shares them (a copy).
// Under it the files are not found; the right key later finds them.
TEST(GroupCipher, WrongKeyThenRightKey) {
    test::SeededRandom random(8);
    const std::vector<Bytes> files = {random.payload(500), random.payload(70)};
    // Packing comes before enciphering, so the container's first five bytes stay readable while
    // the compressed data behind them do not.
    const Bytes packed = ReferenceEncipherGroup(
        test::BuildContainer(test::Compression::Gzip, test::BuildGroupData(files, 3, 2)), Key);
    test::IndexPlan plan;
    plan.groups = {{0, 0, 0, 1, {{0, 0}, {1, 0}}}};
    const XteaKey wrong{1, 2, 3, 4};

    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared packed buffer" : "unshared packed buffer");
        test::RecordingProvider provider;
        Archive archive(provider, 5, {});
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        ASSERT_TRUE(archive.decodeIndex(*index));
        std::shared_ptr<Buffer> delivered = test::MakeBuffer(packed);
        archive.setGroupData(0, delivered);
        // Dropping the test's reference leaves the archive as the one holder, which selects the
        // in-place path.
        if (!shared) delivered.reset();

        std::shared_ptr<Buffer> out;
        EXPECT_EQ(archive.getFile(out, 0, 0, nullptr, true), CacheResult::NotFound);
        EXPECT_EQ(archive.getFile(out, 0, 0, &wrong, true), CacheResult::NotFound);
        EXPECT_EQ(archive.getFile(out, 0, 1, &wrong, true), CacheResult::NotFound);
        // Checked after two tries with the wrong key, so a restore that failed the first time
        // would have spoiled the second as well.
        const Buffer& kept = *archive.group(0)->m_packed;
        EXPECT_EQ(Bytes(kept.data(), kept.data() + kept.readableEnd()), packed);
        EXPECT_TRUE(archive.group(0)->m_maybeEnciphered);
        // A key that does not fit is no reason to fetch the group again; the failed lookups must
        // not have asked the provider for anything.
        EXPECT_TRUE(provider.requests.empty());

        ASSERT_EQ(archive.getFile(out, 0, 1, &Key, true), CacheResult::Ready);
        EXPECT_EQ(BytesFrom(out), files[1]);
        // In place, the data are now in clear; a shared buffer stays as its
        // holders know it and keeps the flag.
        EXPECT_EQ(archive.group(0)->m_maybeEnciphered, shared);
        if (shared) {
            EXPECT_EQ(Bytes(delivered->data(), delivered->data() + delivered->readableEnd()),
                      packed);
        }
        // No key is given, yet the file is found even in the shared case, where the packed bytes
        // are still enciphered. The call with the right key must have left the unpacked group
        // behind.
        ASSERT_EQ(archive.getFile(out, 0, 0, nullptr, true), CacheResult::Ready);
        EXPECT_EQ(BytesFrom(out), files[0]);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
