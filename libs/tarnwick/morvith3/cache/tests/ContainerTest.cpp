/*
 * Tests the way from a packed container to its payload. Containers are built from random or
 * constant payloads, some are then damaged in a byte or a length, and the status that comes back
 * is compared with the expected one. Container::readHeader judges type and lengths first; the
 * stream is decoded after that and must fill exactly the length the header declares. One test also
 * counts allocations, to show that damaged input does not lead to large ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/Corruptions.h"
#include "cachebuilder/SeededRandom.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/tests/PingWorkers.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using test::Compression;

// Runs the two steps of decoding separately, with the output in a plain vector. The header has to
// be Ok before its decodedLength sizes that vector, so a length over the limit is turned away
// before any memory is taken for it. When the header is refused, out keeps its former contents.
ContainerStatus Decode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                       const CacheLimits& limits = {}) {
    ContainerHeader header;
    const ContainerStatus status = Container::readHeader(bytes, limits, header);
    if (status != ContainerStatus::Ok) return status;
    // The fill is not zero, so a byte that the decoder leaves unwritten cannot pass for a decoded
    // zero.
    out.assign(header.decodedLength, 0xCC);
    return Container::decodeInto(header, bytes, out);
}

TEST(Container, EveryTypeAndSizeDecodesToItsPayload) {
    const Compression types[] = {Compression::None, Compression::Bzip2, Compression::Gzip,
                                 Compression::Lzma};
    const std::size_t sizes[] = {0, 1, 504, 505, 64 * 1024, 1024 * 1024};
    // The fixed seed gives the same payloads on each run, so a failing type and size can be
    // repeated.
    test::SeededRandom random(26);
    for (const std::size_t size : sizes) {
        const std::vector<std::uint8_t> payload = random.payload(size);
        for (const Compression type : types) {
            for (const bool endMarker : {true, false}) {
                // The end marker option concerns LZMA alone; for the other types the second round
                // would repeat the first.
                if (type != Compression::Lzma && !endMarker) continue;
                SCOPED_TRACE(testing::Message() << "type " << int(type) << " size " << size
                                                << (endMarker ? "" : " without end marker"));
                test::ContainerOptions options;
                options.lzmaEndMarker = endMarker;
                const auto container = test::BuildContainer(type, payload, options);
                std::shared_ptr<Buffer> out;
                ASSERT_EQ(Container::decompress(container, {}, out), ContainerStatus::Ok);
                EXPECT_EQ(out->position(), 0u);
                EXPECT_EQ(out->capacity(), size);
                EXPECT_EQ(BytesFrom(out), payload);
            }
        }
    }
}

TEST(Container, HeaderLengthsAreChecked) {
    const std::vector<std::uint8_t> payload(100, 'x');
    const auto plain = test::BuildContainer(Compression::None, payload);
    const auto gzip = test::BuildContainer(Compression::Gzip, payload);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ContainerStatus status;
    };
    // A plain header is 5 bytes, type and packed length L, so 4 bytes are too few. A compressed
    // one adds the decoded length D and needs 9, so 8 are too few. Cutting the last byte of the
    // plain container leaves L one larger than what remains. The other direction is allowed: bytes
    // after the container do not make it fail.
    const Case cases[] = {
        {"empty", {}, ContainerStatus::Truncated},
        {"four header bytes", test::Truncated(plain, 4), ContainerStatus::Truncated},
        {"compressed header cut at 8", test::Truncated(gzip, 8), ContainerStatus::Truncated},
        {"plain L past the buffer", test::Truncated(plain, plain.size() - 1),
         ContainerStatus::Truncated},
        {"gzip L past the buffer", test::WithPackedLength(gzip, 0xFFFFFFFF),
         ContainerStatus::Truncated},
        {"type 4", test::WithContainerType(gzip, 4), ContainerStatus::UnknownType},
        {"type 255", test::WithContainerType(plain, 255), ContainerStatus::UnknownType},
        {"D = 0xFFFFFFF0", test::WithDecodedLength(gzip, 0xFFFFFFF0), ContainerStatus::TooLarge},
        {"plain L = 0", test::BuildContainer(Compression::None, {}), ContainerStatus::Ok},
        {"longer buffer than the container", test::WithTrailing(plain, payload),
         ContainerStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerHeader header;
        EXPECT_EQ(Container::readHeader(c.bytes, {}, header), c.status);
    }
}

TEST(Container, DecodedLengthCapIsASetting) {
    const std::vector<std::uint8_t> payload(4096, 'y');
    const auto container = test::BuildContainer(Compression::Bzip2, payload);
    CacheLimits limits;
    // The cap is inclusive: a payload of 4096 bytes is refused at 4095 and accepted at 4096.
    // Reading the header is enough to decide this, since nothing is decoded here.
    limits.maxDecodedBytes = 4095;
    ContainerHeader header;
    EXPECT_EQ(Container::readHeader(container, limits, header), ContainerStatus::TooLarge);
    limits.maxDecodedBytes = 4096;
    EXPECT_EQ(Container::readHeader(container, limits, header), ContainerStatus::Ok);
}

// Separates a stream that is sound but has the wrong length from one that cannot be decoded. The
// first gives WrongLength, the second CorruptStream, and a bad format header has a status of its
// own.
TEST(Container, StreamsMustGiveExactlyTheDeclaredLength) {
    test::SeededRandom random(7);
    const auto payload = random.payload(3000);
    const auto bzip2 = test::BuildContainer(Compression::Bzip2, payload);
    const auto gzip = test::BuildContainer(Compression::Gzip, payload);
    const auto lzma = test::BuildContainer(Compression::Lzma, payload);
    test::ContainerOptions noMarker;
    noMarker.lzmaEndMarker = false;
    const auto lzmaNoMarker = test::BuildContainer(Compression::Lzma, payload, noMarker);
    // The decoded length that the builders wrote, from which the cases below step away by small
    // amounts.
    const std::uint32_t d = 3000;
    const std::uint8_t extra[] = {0, 0, 0};
    using enum ContainerStatus;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ContainerStatus status;
    };
    // The stream starts at offset 9. Cutting 20 bytes from the bzip2 container therefore needs L =
    // size - 9 - 20 = size - 29, or the header would be refused first. Gzip needs a 10-byte header
    // and an 8-byte trailer, so L = 17 is one short. In the first deflate byte, 0x07 selects block
    // type 3, which is reserved, and 0x01 selects a stored block. LZMA has 5 property bytes, the
    // first at most 224. With an end marker a short stream ends early; without one the input runs
    // out.
    const Case cases[] = {
        {"bzip2: D too small for the stream", test::WithDecodedLength(bzip2, d - 1), WrongLength},
        {"bzip2: D larger than the stream", test::WithDecodedLength(bzip2, d + 1), WrongLength},
        {"bzip2: stream cut short",
         test::WithPackedLength(test::Truncated(bzip2, bzip2.size() - 20),
                                static_cast<std::uint32_t>(bzip2.size() - 29)),
         CorruptStream},
        {"bzip2: corrupt signature", test::WithByte(bzip2, 9, 'X'), CorruptStream},
        {"gzip: wrong magic", test::WithByte(gzip, 10, 0x8C), BadGzipHeader},
        {"gzip: L below header and trailer", test::WithPackedLength(gzip, 17), BadGzipHeader},
        {"gzip: bytes between the deflate end and the trailer",
         test::WithBytesBeforeGzipTrailer(gzip, extra), WrongLength},
        {"gzip: D too small", test::WithDecodedLength(gzip, d - 1), WrongLength},
        {"gzip: D too large", test::WithDecodedLength(gzip, d + 1), WrongLength},
        {"gzip: deflate cut short",
         test::WithPackedLength(gzip, static_cast<std::uint32_t>(gzip.size() - 9 - 40)),
         CorruptStream},
        // The first deflate byte (offset 19) opens the first block.
        {"gzip: reserved block type", test::WithByte(gzip, 19, 0x07), CorruptStream},
        {"gzip: stored block whose length check fails", test::WithByte(gzip, 19, 0x01),
         CorruptStream},
        {"lzma: stream shorter than D", test::WithDecodedLength(lzma, d + 1), WrongLength},
        {"lzma without end marker: stream shorter than D",
         test::WithDecodedLength(lzmaNoMarker, d + 100), CorruptStream},
        {"lzma: stream cut short",
         test::WithPackedLength(lzma, static_cast<std::uint32_t>(lzma.size() - 9 - 100)),
         CorruptStream},
        {"lzma: L below the property bytes", test::WithPackedLength(lzma, 4), BadLzmaHeader},
        {"lzma: properties out of range", test::WithByte(lzma, 9, 225), BadLzmaHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(Decode(c.bytes, out), c.status);
    }
}

// Broken containers fail before or after sizing their output, never with an
// allocation larger than the output they declare (and none for a D beyond
// the cap).
TEST(Container, BrokenContainersFailWithoutLargeAllocations) {
    test::SeededRandom random(9);
    const auto payload = random.payload(3000);
    const auto bzip2 = test::BuildContainer(Compression::Bzip2, payload);
    const auto gzip = test::BuildContainer(Compression::Gzip, payload);
    const auto lzma = test::BuildContainer(Compression::Lzma, payload);
    const std::uint8_t extra[] = {1, 2};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // These cases fail at different stages: a bad type, an L past the buffer or a D over the cap
    // stops at the header, while the others reach the stream. Setting L to the whole container
    // size claims 9 bytes too many, because L does not count the header. The largest output
    // declared by a case within the cap is 3500 bytes.
    const Case cases[] = {
        {"wrong gzip magic", test::WithByte(gzip, 9, 0x1E)},
        {"bytes between the deflate end and the trailer",
         test::WithBytesBeforeGzipTrailer(gzip, extra)},
        {"D too small for the bzip2 stream", test::WithDecodedLength(bzip2, 2999)},
        {"LZMA stream shorter than D", test::WithDecodedLength(lzma, 3500)},
        {"L past the buffer",
         test::WithPackedLength(lzma, static_cast<std::uint32_t>(lzma.size()))},
        {"type 4", test::WithContainerType(gzip, 4)},
        {"D = 0xFFFFFFF0", test::WithDecodedLength(bzip2, 0xFFFFFFF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both steps come before counting starts, so that neither creating the pool nor a ping
        // worker still running falls into the measured part.
        MakeBufferPoolNow();
        ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd());
        test::CountingAllocator counting;
        std::shared_ptr<Buffer> out;
        ContainerStatus status;
        {
            // The counting allocator is installed for the decompress call alone. The checks stand
            // outside the scope because the test framework allocates too when it reports.
            ScopedAllocator scope(counting);
            status = Container::decompress(c.bytes, {}, out);
        }
        EXPECT_NE(status, ContainerStatus::Ok);
        EXPECT_FALSE(out);
        // A fixed bound well above the 3500 bytes declared at most leaves room for a decoder's
        // working memory, yet it would show an allocation sized by a damaged length.
        EXPECT_LE(counting.LargestRequest(), 64u * 1024);
    }
}

TEST(Container, LzmaDecodesWithinTheOutputWhateverDictionaryIsAnnounced) {
    // A huge dictionary in the properties must not size any allocation.
    const std::vector<std::uint8_t> payload(5000, 'z');
    auto container = test::BuildContainer(Compression::Lzma, payload);
    // Offset 9 holds the packed literal and position settings, which stay valid, and the next four
    // bytes become 0xFFFFFFFF, a dictionary of almost 4 GiB. Decoding 5000 bytes must still
    // succeed, since no match can reach back further than the output written so far.
    for (int i = 10; i < 14; ++i) container[i] = 0xFF;  // dictionary size, little-endian
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Decode(container, out), ContainerStatus::Ok);
    EXPECT_EQ(out, payload);
}

}  // namespace
}  // namespace mrth::tarnwick
