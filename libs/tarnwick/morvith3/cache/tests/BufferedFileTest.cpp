/*
 * Tests a file that reads and writes through a window of cached blocks. The main check runs a
 * seeded random mix of operations on the file and on a plain byte vector, and compares them after
 * each read and once more after closing. The other tests cover two handles on one file, where a
 * reader keeps old bytes until it drops its window, and the error codes of a failed open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/BufferedFile.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

// Random reads, writes, flushes and dropped windows against a plain copy of
// the file's bytes: every read must see the last bytes written wherever the
// window stands, and the file ends up equal to the copy.
void CheckAgainstModel(std::uint32_t blockSize, std::uint32_t blockCount, std::uint64_t seed) {
    test::TempDir dir;
    const FilePath path((dir / "file.bin").c_str());
    std::vector<std::uint8_t> model(100);
    // Since 7 is odd, the 100 starting bytes are all different, so a read from a wrong offset
    // cannot match by chance.
    for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<std::uint8_t>(i * 7 + 1);
    WriteWholeFile(path.CStr(), model);

    BufferedFile file;
    ASSERT_EQ(file.open(path, BufferedFile::Access::ReadWrite, blockSize, blockCount), 0);
    test::SeededRandom random(seed);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Values 0 to 3 write, 4 to 7 read, 8 flushes and 9 drops the window.
        const std::uint32_t op = random.below(10);
        const std::uint64_t offset = random.below(400);
        const std::uint64_t length = random.between(1, blockSize * 3);
        if (op < 4) {
            std::vector<std::uint8_t> bytes(length);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random.next());
            ASSERT_TRUE(file.write(offset, bytes.data(), length));
            // A write past the end fills the gap with zeros: 5 bytes at offset 300 turn a file of
            // 100 bytes into one of 305, with zeros from 100 to 299.
            if (model.size() < offset + length) model.resize(offset + length, 0);
            std::copy(bytes.begin(), bytes.end(),
                      model.begin() + static_cast<std::ptrdiff_t>(offset));
        } else if (op < 8) {
            std::vector<std::uint8_t> bytes(length, 0xEE);
            // A read that crosses the end must fail as a whole instead of returning fewer bytes;
            // one that stops exactly at the end succeeds.
            const bool inside = offset + length <= model.size();
            ASSERT_EQ(file.read(offset, bytes.data(), length), inside)
                << offset << "+" << length << " of " << model.size();
            if (inside) {
                ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(),
                                       model.begin() + static_cast<std::ptrdiff_t>(offset)));
            }
        } else if (op == 8) {
            ASSERT_TRUE(file.flush());
        } else {
            // The model is not rolled back here, so writes not yet flushed must survive the drop.
            file.dropWindow();
        }
    }
    std::uint64_t length = 0;
    // Asked before closing, so the length must count writes that may still sit in the window.
    ASSERT_TRUE(file.length(length));
    EXPECT_EQ(length, model.size());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(ReadWholeFile(path.CStr()), model);
}

TEST(BufferedFile, BoundedWindowMatchesThePlainFile) {
    // The first window holds 64 bytes, more than the longest access of 48. The second holds 7
    // while accesses reach 21, so single calls have to run past the window.
    CheckAgainstModel(16, 4, 1);
    CheckAgainstModel(7, 1, 2);
}

TEST(BufferedFile, WholeFileWindowMatchesThePlainFile) {
    CheckAgainstModel(6, 0, 3);
}

TEST(BufferedFile, ReadOnlyHandleSeesFlushedWritesAfterDroppingItsWindow) {
    test::TempDir dir;
    const FilePath path((dir / "file.bin").c_str());
    BufferedFile writer;
    BufferedFile reader;
    ASSERT_EQ(writer.open(path, BufferedFile::Access::ReadWrite, 520, 10), 0);
    // The reader's window of 10400 bytes is larger than the whole file, so offset 600 stays inside
    // it and the old byte can be seen.
    ASSERT_EQ(reader.open(path, BufferedFile::Access::ReadOnly, 5200, 2), 0);
    const std::vector<std::uint8_t> first(1040, 1);
    ASSERT_TRUE(writer.write(0, first.data(), first.size()));
    ASSERT_TRUE(writer.flush());
    std::uint8_t byte = 0;
    ASSERT_TRUE(reader.read(600, &byte, 1));
    EXPECT_EQ(byte, 1);

    const std::uint8_t two = 2;
    ASSERT_TRUE(writer.write(600, &two, 1));
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(reader.read(600, &byte, 1));
    EXPECT_EQ(byte, 1) << "the reader's window still holds the old byte";
    reader.dropWindow();
    ASSERT_TRUE(reader.read(600, &byte, 1));
    EXPECT_EQ(byte, 2);
    EXPECT_FALSE(reader.write(0, &two, 1));
}

TEST(BufferedFile, OpenFailuresAnswerTheErrno) {
    test::TempDir dir;
    BufferedFile file;
    // Opening for writing creates a missing file, as the tests above rely on, but not a missing
    // directory; opening read-only creates neither.
    EXPECT_EQ(file.open(FilePath((dir / "missing/file.bin").c_str()),
                        BufferedFile::Access::ReadWrite, 520, 10),
              ENOENT);
    EXPECT_EQ(
        file.open(FilePath((dir / "absent.bin").c_str()), BufferedFile::Access::ReadOnly, 520, 10),
        ENOENT);
    EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace mrth::tarnwick
