// The worker task's checks of downloaded indexes and groups, driven
// directly with crafted responses: statuses, chunk layout, image packing and
// the job messages that cannot be served.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DornWorkerTestUtil.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "core/Crc32.h"
#include "core/Whirlpool.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/cache/ImageGroupPacking.h"

namespace mrth::tarnwick {
namespace {

using test::BuildContainer;
using test::Compression;
using workertest::BufferOf;
using workertest::Reply;
using workertest::TaskUnderTest;

// Update takes its length in bits, hence the factor of 8; a 6-byte input is passed as 48.
std::vector<std::uint8_t> Digest(std::span<const std::uint8_t> bytes) {
    WhirlpoolState state;
    Whirlpool::Update(bytes.data(), std::uint64_t{bytes.size()} * 8, state);
    std::uint8_t digest[Whirlpool::DigestBytes];
    Whirlpool::Finalize(state, digest);
    return {digest, digest + Whirlpool::DigestBytes};
}

// Signed, because the job payloads and the case tables carry the expected CRC as a signed 32-bit
// value.
std::int32_t CrcOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(Crc32(bytes.data(), bytes.size()));
}

// Takes ints so that expected replies can be written as plain numbers; each is cut to its low
// eight bits.
std::vector<std::uint8_t> ByteValues(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int value : values) out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

// The reply-30 fields.
struct GroupReply {
    // The byte fields start at -1, which readUnsignedByte cannot return, so a field left unread
    // cannot pass for a real answer.
    int archive = -1;
    std::int32_t group = -1;
    int urgent = -1;
    int status = -1;
    std::vector<std::uint8_t> stored;
    // Filled only when the reply is urgent; a prefetch reply carries the stored block alone.
    std::vector<std::uint8_t> unpacked;
};

// Reads the fields in wire order: archive byte, group int, urgent byte, status byte. Only status 0
// is followed by blocks, each an int length and then its bytes. Mismatches are recorded as test
// failures here, so callers need only compare the fields they get back.
GroupReply ReadGroupReply(const Reply& reply) {
    GroupReply out;
    EXPECT_EQ(reply.type, DornWorkerTask::ReplyGroup);
    Buffer in = reply.reader();
    out.archive = in.readUnsignedByte();
    out.group = in.readInt();
    out.urgent = in.readUnsignedByte();
    out.status = in.readUnsignedByte();
    auto readBlock = [&in](std::vector<std::uint8_t>& block) {
        const auto length = static_cast<std::uint32_t>(in.readInt());
        // The length is taken as unsigned, so a negative one turns into a huge count and fails
        // this comparison instead of reaching the copy below.
        if (in.hasOverrun() || in.remaining() < length) {
            ADD_FAILURE() << "a block of " << length << " bytes with " << in.remaining() << " left";
            return;
        }
        block.assign(in.data() + in.position(), in.data() + in.position() + length);
        // assign does not move the reader; without this step the second block's length would be
        // read from the first block's bytes.
        in.setPosition(in.position() + length);
    };
    if (out.status == 0) {
        readBlock(out.stored);
        if (out.urgent == 1) readBlock(out.unpacked);
        // Nothing may follow the last block. For a prefetch reply this is also what proves that no
        // unpacked block was sent.
        EXPECT_EQ(in.remaining(), 0u);
    }
    EXPECT_FALSE(in.hasOverrun());
    return out;
}

// The response as the stream or HTTP hands it over: container, version.
std::vector<std::uint8_t> WithVersion(std::vector<std::uint8_t> container) {
    // The container arrives by value, so the caller's copy stays without a version and can still
    // be used for the CRC and the digest, which cover the container alone.
    container.push_back(0);
    container.push_back(9);
    return container;
}

TEST(DornWorkerChecksTest, IndexStatuses) {
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6};
    const std::vector<std::uint8_t> container = BuildContainer(Compression::Gzip, data);
    std::vector<std::uint8_t> otherDigest = Digest(container);
    // One flipped bit in the middle of the digest; the CRC in that case stays right, so only the
    // digest comparison can produce the status.
    otherDigest[17] ^= 1;
    const std::vector<std::uint8_t> broken = {0, 0, 0, 0, 9, 1};  // announces 9, holds 1
    struct Case {
        const char* name;
        std::vector<std::uint8_t> response;
        std::int32_t crc;
        std::vector<std::uint8_t> digest;
        int status;
    };
    // Each failing case spoils one thing and keeps the rest valid, so the status names the check
    // that caught it: 1 for the CRC, 2 for the digest, 3 for the decode. An empty digest means
    // that none is compared. The broken container is given its own CRC, since otherwise it would
    // stop at status 1 and never be decoded.
    const Case cases[] = {
        {"matching, no digest", container, CrcOf(container), {}, 0},
        {"matching with digest", container, CrcOf(container), Digest(container), 0},
        {"CRC differs", container, CrcOf(container) + 1, Digest(container), 1},
        {"digest differs in one byte", container, CrcOf(container), otherDigest, 2},
        {"container does not decode", broken, CrcOf(broken), {}, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh task for each case, so the single reply counted below belongs to this case.
        TaskUnderTest harness;
        harness.task->onIndexReceived(
            4, BufferOf(test.response), DornWorkerTask::makeIndexPayload(test.crc, test.digest));
        const std::vector<Reply> replies = harness.Drain();
        // Fatal, because the lines below index the first reply.
        ASSERT_EQ(replies.size(), 1u);
        ASSERT_EQ(replies[0].type, DornWorkerTask::ReplyArchiveIndex);
        Buffer in = replies[0].reader();
        EXPECT_EQ(in.readUnsignedByte(), 4);
        EXPECT_EQ(in.readUnsignedByte(), test.status);
        if (test.status == 0) {
            // The length must be settled before the comparison, which walks data.size() bytes of
            // the reply without a bound of its own.
            ASSERT_EQ(in.readInt(), static_cast<std::int32_t>(data.size()));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), in.data() + in.position()));
        }
    }
}

// Unlike an index, a group response ends in two version bytes that neither the CRC nor the digest
// covers. Status 5 stands both for a response too short to hold anything before the version and
// for one whose container does not decode.
TEST(DornWorkerChecksTest, GroupStatuses) {
    const std::vector<std::uint8_t> data = {10, 20, 30, 40};
    const std::vector<std::uint8_t> container = BuildContainer(Compression::None, data);
    std::vector<std::uint8_t> otherDigest = Digest(container);
    // Flips the top bit of the last of the 64 digest bytes, so a comparison that stopped early
    // would miss it.
    otherDigest[63] ^= 0x80;
    const std::vector<std::uint8_t> threeBytes = {7, 1, 2};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> response;
        std::int32_t crc;
        std::vector<std::uint8_t> digest;
        int status;
    };
    const Case cases[] = {
        {"whole and matching", WithVersion(container), CrcOf(container), Digest(container), 0},
        {"CRC over the version too", WithVersion(container), CrcOf(WithVersion(container)), {}, 1},
        {"digest differs", WithVersion(container), CrcOf(container), otherDigest, 2},
        // Too short for a version behind anything: answered, not dropped.
        {"two bytes", {0, 9}, 0, {}, 5},
        // The CRC covers the one byte before the version; the byte is no
        // container, so the check passes and the decode fails.
        {"three bytes, CRC of one", threeBytes, CrcOf(std::span(threeBytes).first(1)), {}, 5},
        {"three bytes, CRC of all", threeBytes, CrcOf(threeBytes), {}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TaskUnderTest harness;
        harness.task->onGroupReceived(
            3, 77, BufferOf(test.response),
            DornWorkerTask::makeGroupPayload(1, 0, false, test.crc, false, test.digest), true);
        const std::vector<Reply> replies = harness.Drain();
        ASSERT_EQ(replies.size(), 1u);
        const GroupReply reply = ReadGroupReply(replies[0]);
        EXPECT_EQ(reply.archive, 3);
        EXPECT_EQ(reply.group, 77);
        EXPECT_EQ(reply.urgent, 1);
        EXPECT_EQ(reply.status, test.status);
        // With a single file and no request to keep the packed form, both blocks are simply the
        // decoded data.
        if (test.status == 0) {
            EXPECT_EQ(reply.stored, data);
            EXPECT_EQ(reply.unpacked, data);
        }
    }
}

// Two files in two chunks: byte 1, offsets 13, 13 + size 0, 13 + both,
// then each file's chunks in order.
TEST(DornWorkerChecksTest, MultiFileGroupIsLaidOutByFile) {
    // The names give file and chunk: file 0 is 3 bytes in the first chunk and 2 in the second,
    // file 1 is 1 byte and then 3. LayoutGroup takes them chunk by chunk, while the reply has to
    // hold them file by file.
    const std::vector<std::uint8_t> file0a = {1, 2, 3}, file1a = {4}, file0b = {5, 6},
                                    file1b = {7, 8, 9};
    const std::vector<std::uint8_t> decoded = test::LayoutGroup({{file0a, file1a}, {file0b, file1b}});
    const std::vector<std::uint8_t> container = BuildContainer(Compression::Bzip2, decoded);
    // The head is 1 byte plus three 4-byte offsets, so file 0 starts at 13. It is 3 + 2 bytes
    // long, which puts file 1 at 18, and 1 + 3 more bytes end the data at 22, the size of the
    // whole result.
    const std::vector<std::uint8_t> expected =
        ByteValues({1, 0, 0, 0, 13, 0, 0, 0, 18, 0, 0, 0, 22, 1, 2, 3, 5, 6, 4, 7, 8, 9});
    struct Case {
        const char* name;
        bool urgent;
        bool keepPacked;
    };
    // The two flags act separately: keepPacked chooses what the stored block holds, and urgent
    // decides whether an unpacked block follows it.
    const Case cases[] = {{"urgent", true, false},
                          {"urgent, keep packed", true, true},
                          {"prefetch", false, false},
                          {"prefetch, keep packed", false, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TaskUnderTest harness;
        const std::vector<std::uint8_t> response = WithVersion(container);
        harness.task->onGroupReceived(
            3, 5, BufferOf(response),
            DornWorkerTask::makeGroupPayload(2, 1, false, CrcOf(container), test.keepPacked, {}),
            test.urgent);
        const std::vector<Reply> replies = harness.Drain();
        ASSERT_EQ(replies.size(), 1u);
        const GroupReply reply = ReadGroupReply(replies[0]);
        EXPECT_EQ(reply.status, 0);
        // The kept form is the whole response including its two version bytes, not just the
        // container that the CRC was taken over.
        EXPECT_EQ(reply.stored, test.keepPacked ? response : expected);
        if (test.urgent) {
            EXPECT_EQ(reply.unpacked, expected);
        }
    }
}

// Solid-colour RGBA pixels of w x h.
std::vector<std::uint8_t> Pixels(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    // Widening w first makes the whole product a size_t, so it is not computed in 32 bits. All
    // four channels get the shade, alpha included.
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, shade);
}

// Appends one level the way an image group stores it: a 4-byte length, high byte first, then the
// PNG itself.
void AddPng(std::vector<std::uint8_t>& out, std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    const std::vector<std::uint8_t> png = test::BuildRgbaPng(w, h, Pixels(w, h, shade));
    const auto length = static_cast<std::uint32_t>(png.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), png.begin(), png.end());
}

TEST(DornWorkerChecksTest, ImagePackingStopsAtTheFirstMismatch) {
    // After the leading 2 come the first image's width 4 and height 2 as 4-byte numbers, high byte
    // first. The raw pixels follow these 9 bytes, 4 x 2 x 4 = 32 for the larger level and 2 x 1 x
    // 4 = 8 for the smaller, so one packed image takes 49 bytes and two take 89.
    const std::vector<std::uint8_t> header = ByteValues({2, 0, 0, 0, 4, 0, 0, 0, 2});
    std::vector<std::uint8_t> first = header;
    const std::vector<std::uint8_t> l0 = Pixels(4, 2, 11), l1 = Pixels(2, 1, 12);
    first.insert(first.end(), l0.begin(), l0.end());
    first.insert(first.end(), l1.begin(), l1.end());
    std::vector<std::uint8_t> both = first;
    const std::vector<std::uint8_t> m0 = Pixels(4, 2, 21), m1 = Pixels(2, 1, 22);
    both.insert(both.end(), m0.begin(), m0.end());
    both.insert(both.end(), m1.begin(), m1.end());

    struct Case {
        const char* name;
        // Second image: level count and level sizes.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> second;
        std::vector<std::uint8_t> expected;
    };
    // A second image that differs in level count or in the size of a level is left out as a whole.
    // In the second and third case its first level does match, yet none of its pixels may appear
    // in the output.
    const Case cases[] = {
        {"both match", {{4, 2}, {2, 1}}, both},
        {"one level fewer", {{4, 2}}, first},
        {"a level of another size", {{4, 2}, {2, 2}}, first},
        {"another width", {{8, 2}, {4, 1}}, first},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The group opens with the image count and the first image's level count; the second
        // image's level count comes later, right before its own levels.
        std::vector<std::uint8_t> group = {2, 2};
        AddPng(group, 4, 2, 11);
        AddPng(group, 2, 1, 12);
        group.push_back(static_cast<std::uint8_t>(test.second.size()));
        // Counts up by level, giving 21 and 22, the shades expected for the second image.
        std::uint8_t shade = 21;
        for (const auto& [w, h] : test.second) AddPng(group, w, h, shade++);
        EXPECT_EQ(packImageGroup(group), test.expected);
    }
    // A PNG that does not decode ends the packing before anything is written.
    std::vector<std::uint8_t> corrupt = {1, 1, 0, 0, 0, 3, 1, 2, 3};
    EXPECT_TRUE(packImageGroup(corrupt).empty());
    // A length past the end is input that ends early.
    std::vector<std::uint8_t> cut = {1, 1, 0, 0, 0x10, 0};
    EXPECT_TRUE(packImageGroup(cut).empty());
}

// Only kind 3 is packed; kinds 0, 1, 2 and 4 keep the decoded data.
TEST(DornWorkerChecksTest, OnlyImageKindIsPacked) {
    std::vector<std::uint8_t> images = {1, 1};
    AddPng(images, 2, 2, 40);
    const std::vector<std::uint8_t> container = BuildContainer(Compression::Gzip, images);
    const std::vector<std::uint8_t> packed = packImageGroup(images);
    // 9 header bytes and 2 x 2 pixels of 4 bytes. Checking the size first keeps an empty packing
    // from serving as the expected value below.
    ASSERT_EQ(packed.size(), 9u + 16u);
    for (std::uint8_t kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        for (bool keepPacked : {false, true}) {
            TaskUnderTest harness;
            harness.task->onGroupReceived(
                8, 2, BufferOf(WithVersion(container)),
                DornWorkerTask::makeGroupPayload(1, kind, false, CrcOf(container), keepPacked, {}),
                true);
            const std::vector<Reply> replies = harness.Drain();
            ASSERT_EQ(replies.size(), 1u);
            const GroupReply reply = ReadGroupReply(replies[0]);
            // A group of one file is handed on without the offset table that a group of several
            // files gets, so the plain kinds compare equal to the input.
            EXPECT_EQ(reply.unpacked, kind == 3 ? packed : images);
            // A single image keeps its pixels even when asked for the packed form.
            const std::vector<std::uint8_t> stored =
                kind == 3 ? packed : (keepPacked ? WithVersion(container) : images);
            EXPECT_EQ(reply.stored, stored);
        }
    }
}

TEST(DornWorkerChecksTest, JobsThatCannotBeServedAreAnsweredOrDropped) {
    TaskUnderTest harness;
    // The task is configured but never ticked, so no connection exists when the jobs below arrive.
    harness.Job(workertest::ConfigureJob("127.0.0.1:1", "http://127.0.0.1:1", "", {}, 0));
    workertest::GroupJob plan;
    plan.archive = 6;
    plan.group = 300;
    harness.Job(workertest::MakeGroupJob(plan));  // not connected
    // Exactly the job byte, the archive byte and the 4-byte CRC, with no digest bytes behind them.
    auto archiveJob = allocatePooledBuffer(6);
    archiveJob->writeByte(DornWorkerTask::JobArchiveIndex);
    archiveJob->writeByte(9);
    archiveJob->writeInt(0);
    harness.Job(archiveJob);
    harness.Job(workertest::SimpleJob(DornWorkerTask::JobMasterIndex));
    harness.Job(workertest::SimpleJob(DornWorkerTask::JobHttpMasterIndex));
    // A group message without its last byte, and one whose digest is cut.
    auto shortJob = workertest::MakeGroupJob(plan);
    // The complete message is 21 bytes long.
    shortJob->setDataLength(20);
    harness.Job(shortJob);
    plan.flags |= DornWorkerTask::FlagDigest;
    // The flag promises a digest, but only 10 of its 64 bytes are there.
    plan.digest.assign(10, 0);
    harness.Job(workertest::MakeGroupJob(plan));

    const std::vector<Reply> replies = harness.Drain();
    // Six requests and four replies: the two malformed group messages are dropped without an
    // answer. The replies keep the order of the jobs, which the indexes below rely on.
    ASSERT_EQ(replies.size(), 4u);
    const GroupReply group = ReadGroupReply(replies[0]);
    EXPECT_EQ(group.archive, 6);
    EXPECT_EQ(group.group, 300);
    // Status 6 is the answer to a group that cannot be asked for because there is no connection.
    EXPECT_EQ(group.status, 6);
    EXPECT_EQ(replies[1].bytes, ByteValues({20, 9, 3}));
    // A failed master index is its reply type followed by a 2-byte length of zero; the HTTP
    // variant differs only in the type.
    EXPECT_EQ(replies[2].bytes, ByteValues({10, 0, 0}));
    EXPECT_EQ(replies[3].bytes, ByteValues({40, 0, 0}));
}

}  // namespace
}  // namespace mrth::tarnwick
