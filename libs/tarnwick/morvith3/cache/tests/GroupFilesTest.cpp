// A split group's files share one allocation: they view the decoded data in
// place when the group is one chunk and are gathered behind their Buffers
// otherwise. Each file outlives the group and its neighbours, and reads and
// writes through one never reach another's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Thread.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/cache/GroupFiles.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/tests/PingWorkers.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<Buffer> Decoded(const Bytes& data) {
    // The size is fixed at creation, so the copy below fills the buffer exactly. An empty vector
    // may give a null pointer, which memcpy must not get even for zero bytes, hence the check.
    std::shared_ptr<Buffer> buffer = SharedBuffer::create(data.size());
    if (!data.empty()) std::memcpy(buffer->data(), data.data(), data.size());
    return buffer;
}

// Reads from the start up to readableEnd and ignores the position, so a file that was partly read
// or written still compares whole.
Bytes BytesOf(const Buffer& file) {
    return Bytes(file.data(), file.data() + file.readableEnd());
}

std::vector<Bytes> RandomFiles(test::SeededRandom& random, std::uint32_t count,
                               std::uint32_t maxBytes) {
    std::vector<Bytes> files;
    for (std::uint32_t i = 0; i < count; ++i)
        files.push_back(random.payload(random.below(maxBytes + 1)));
    return files;
}

// The end is exclusive. An empty file has no byte whose place could be tested, so the caller asks
// only about files that hold data.
bool Inside(const std::uint8_t* at, const Buffer& buffer) {
    return at >= buffer.data() && at < buffer.data() + buffer.capacity();
}

TEST(GroupFiles, SplitsEveryLayoutIntoItsFiles) {
    test::SeededRandom random(42);
    struct Case {
        std::uint32_t fileCount;
        std::uint32_t chunkCount;
        std::uint32_t maxFileBytes;
        bool inPlace;
    };
    // With no chunks there is no table row to give a file any length, so that case allows only
    // empty files.
    const Case cases[] = {
        {2, 1, 100, true}, {300, 1, 50, true},  {5, 0, 0, true},       // one chunk or none
        {3, 1, 0, true},   {5, 3, 1000, false}, {40, 255, 30, false},  // gathered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileCount << " files, " << c.chunkCount << " chunks");
        const std::vector<Bytes> expected = RandomFiles(random, c.fileCount, c.maxFileBytes);
        const std::shared_ptr<Buffer> decoded =
            Decoded(test::BuildGroupData(expected, c.chunkCount, random.next()));
        std::vector<std::shared_ptr<Buffer>> files;
        ASSERT_TRUE(GroupFiles::split(decoded, c.fileCount, files));
        ASSERT_EQ(files.size(), c.fileCount);
        for (std::uint32_t i = 0; i < c.fileCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(files[i]->position(), 0u);
            // The capacity is the file's own length even when it views the group's block;
            // otherwise a read could run on into the next file.
            EXPECT_EQ(files[i]->capacity(), expected[i].size());
            EXPECT_EQ(BytesOf(*files[i]), expected[i]);
            if (!expected[i].empty()) {
                EXPECT_EQ(Inside(files[i]->data(), *decoded), c.inPlace);
            }
        }
    }
}

TEST(GroupFiles, EachFileOutlivesTheGroupAndItsNeighbours) {
    test::SeededRandom random(7);
    for (const std::uint32_t chunks : {1u, 4u}) {
        SCOPED_TRACE(chunks);
        const std::vector<Bytes> expected = RandomFiles(random, 6, 500);
        std::shared_ptr<Buffer> decoded = Decoded(test::BuildGroupData(expected, chunks, 1));
        std::vector<std::shared_ptr<Buffer>> files;
        ASSERT_TRUE(GroupFiles::split(decoded, 6, files));
        // With one chunk the files lie inside the decoded block, so from here on the files
        // themselves must keep that block alive. Clearing the list further down leaves two holders
        // out of six.
        decoded.reset();
        std::shared_ptr<Buffer> kept = files[3];
        std::shared_ptr<Buffer> elsewhere = files[5];
        files.clear();
        EXPECT_EQ(BytesOf(*kept), expected[3]);
        // The last holders may let go on another thread.
        Thread releaser;
        // The lambda takes elsewhere and expected by reference, so the thread must be joined
        // before either goes out of scope. The reset inside it makes the release happen on that
        // thread.
        ASSERT_TRUE(releaser.Start("file releaser", [&elsewhere, &expected] {
            EXPECT_EQ(BytesOf(*elsewhere), expected[5]);
            elsewhere.reset();
        }));
        ASSERT_TRUE(releaser.Join());
        EXPECT_EQ(BytesOf(*kept), expected[3]);
        // By now the other holders are gone, so this releases the last file that shares the
        // allocation.
        kept.reset();
    }
}

TEST(GroupFiles, WritesStayWithinTheirFile) {
    const std::vector<Bytes> expected = {Bytes(4, 'a'), Bytes(3, 'b'), Bytes(5, 'c')};
    for (const std::uint32_t chunks : {1u, 2u}) {
        SCOPED_TRACE(chunks);
        const std::shared_ptr<Buffer> decoded = Decoded(test::BuildGroupData(expected, chunks, 3));
        std::vector<std::shared_ptr<Buffer>> files;
        ASSERT_TRUE(GroupFiles::split(decoded, 3, files));
        Buffer& middle = *files[1];
        // File 1 holds three bytes. The first short fills bytes 0 and 1 with 'X' (0x58); the
        // second needs two bytes where one is left, so it writes nothing and sets the overrun
        // mark.
        middle.writeShort(0x5858);
        middle.writeShort(0x5858);  // one byte left: refused
        EXPECT_TRUE(middle.hasOverrun());
        EXPECT_EQ(BytesOf(*files[0]), expected[0]);
        EXPECT_EQ(BytesOf(*files[2]), expected[2]);
        // A file that grows takes a block of its own.
        middle.resize(10, Buffer::NewBlock | Buffer::KeepContents | Buffer::Unzeroed);
        // Bytes 3 and 4 lie past the old end of the file. In the one-chunk layout they were the
        // first two bytes of file 2, so writing there without a new block would change the
        // neighbour.
        middle.setPosition(3);
        middle.writeShort(0x5959);
        EXPECT_EQ(BytesOf(*files[2]), expected[2]);
        // The 'b' shows that the old contents were kept and the refused short left no trace. Bytes
        // 5 to 9 were never written after an unzeroed resize, so they are not compared.
        EXPECT_EQ(Bytes(middle.data(), middle.data() + 5), (Bytes{'X', 'X', 'b', 'Y', 'Y'}));
    }
}

// Splits 20 and then 2000 files and expects the same number of allocations, for the in-place path
// and the gathered one. An allocation per file in either path would make the counts differ.
TEST(GroupFiles, AllocationsDoNotGrowWithTheFileCount) {
    test::SeededRandom random(5);
    for (const std::uint32_t chunks : {1u, 4u}) {
        SCOPED_TRACE(chunks);
        std::uint64_t allocations[2] = {};
        const std::uint32_t counts[2] = {20, 2000};
        for (int i = 0; i < 2; ++i) {
            const std::vector<Bytes> expected = RandomFiles(random, counts[i], 40);
            const std::shared_ptr<Buffer> decoded =
                Decoded(test::BuildGroupData(expected, chunks, 9));
            std::vector<std::shared_ptr<Buffer>> files;
            // Reserved before counting starts, so growth of the result list is not charged to
            // split.
            files.reserve(counts[i]);
            ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd());
            test::CountingAllocator counting;
            {
                // The scope covers the split alone; building the files and the group stays out of
                // the count.
                ScopedAllocator scoped(counting);
                ASSERT_TRUE(GroupFiles::split(decoded, counts[i], files));
            }
            allocations[i] = counting.Allocations();
        }
        EXPECT_EQ(allocations[0], allocations[1]);
    }
}

TEST(GroupFiles, MalformedTablesLeaveNoFiles) {
    // Pieces of 4 and 8 bytes in front of a data area of 7.
    const Bytes data = test::LayoutGroupRaw(Bytes(7, 'q'), {{4, 4}});
    // The list starts with an old entry to show that a failed split empties it rather than leaving
    // it as it was.
    std::vector<std::shared_ptr<Buffer>> files = {Decoded({1})};
    EXPECT_FALSE(GroupFiles::split(Decoded(data), 2, files));
    EXPECT_TRUE(files.empty());
    files = {Decoded({1})};
    // Empty data lacks even the final byte that holds the chunk count.
    EXPECT_FALSE(GroupFiles::split(Decoded({}), 2, files));
    EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace mrth::tarnwick
