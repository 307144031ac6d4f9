/*
 * Exercises SectorFile's writeGroup and readGroup on a real file, where a group is a chain of
 * sectors, each with an 8-byte header and 512 bytes of data. A DornRequest carries the index entry
 * in and the outcome back, and its entryFound flag links the two calls: when set, a write goes
 * over the chain at record.sector, otherwise it appends at m_sectorCount. A failed read may clear
 * that flag, so several tests pass the same record on to a write. Expected sector numbers rely on
 * the file starting with one zeroed sector.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tarnwick/morvith3/cache/BufferedFile.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/SectorFile.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t SectorBytes = SectorFile::SectorBytes;

// Eight bytes on disk, high byte first: group in two, part in two, next in three, archive in one.
// A next of 0 ends the chain.
struct Header {
    std::uint32_t group, part, next, archive;
};

class SectorFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            m_file.open(FilePath(m_path.c_str()), BufferedFile::Access::ReadWrite, 520, 10000), 0);
        // Sector 0 never holds a group, because 0 marks the end of a chain. Filling it makes the
        // file match m_sectorCount, which starts at 1.
        const std::array<std::uint8_t, SectorBytes> zeros{};
        ASSERT_TRUE(m_file.write(0, zeros.data(), zeros.size()));
    }

    // Writes a group in new sectors, or over record.sector when reuse is set.
    bool write(DornRequest& record, std::int32_t archive, std::int32_t group,
               const std::vector<std::uint8_t>& bytes) {
        // entryFound and sector are left as the caller set them, and they decide between reusing a
        // chain and appending. A default record appends.
        record.archive = archive;
        record.group = group;
        record.data = BufferOf(bytes);
        return SectorFile::writeGroup(m_file, m_sectorCount, record);
    }

    // Reads what an index entry (size, sector) names, as the store does.
    bool read(DornRequest& record, std::int32_t archive, std::int32_t group, std::uint32_t size,
              std::uint32_t sector, std::uint32_t crc, std::uint32_t version = 1) {
        record.archive = archive;
        record.group = group;
        record.size = size;
        record.sector = sector;
        record.crc = crc;
        record.version = version;
        // Set as if the index had named this entry, so a test can see whether a failed read clears
        // it.
        record.entryFound = true;
        record.data = SharedBuffer::create(size);
        return SectorFile::readGroup(m_file, record);
    }

    // A new, empty data file.
    void reset() {
        // Closed before it is removed and opened again. The count must return to 1 together with
        // the file, or the next group would not start at sector 1.
        m_file.close();
        std::remove(m_path.c_str());
        SetUp();
        m_sectorCount = 1;
    }

    std::vector<std::uint8_t> fileBytes() {
        // The bytes are read through the path and not through m_file, so writes still in its
        // buffer would be missed without a flush.
        EXPECT_TRUE(m_file.flush());
        return ReadWholeFile(m_path);
    }

    Header header(std::uint32_t sector) { return header(fileBytes(), sector); }

    static Header header(const std::vector<std::uint8_t>& bytes, std::uint32_t sector) {
        // Widened before multiplying so that a large sector number cannot overflow 32 bits.
        const std::uint8_t* p = bytes.data() + std::uint64_t{sector} * SectorBytes;
        return {static_cast<std::uint32_t>(p[0] << 8 | p[1]),
                static_cast<std::uint32_t>(p[2] << 8 | p[3]),
                static_cast<std::uint32_t>(p[4] << 16 | p[5] << 8 | p[6]), p[7]};
    }

    // The offset counts from the start of the sector, header included: 0 is the group, 2 the part,
    // 4 the next sector and 7 the archive.
    void patch(std::uint32_t sector, std::uint32_t offset, std::vector<std::uint8_t> bytes) {
        ASSERT_TRUE(
            m_file.write(std::uint64_t{sector} * SectorBytes + offset, bytes.data(), bytes.size()));
        ASSERT_TRUE(m_file.flush());
    }

    // Declared first, as m_path is built from it and the folder must outlive the open file.
    test::TempDir m_dir;
    std::string m_path = m_dir / "content_cache.dat2";
    BufferedFile m_file;
    std::uint32_t m_sectorCount = 1;
};

TEST_F(SectorFileTest, GroupsOfEverySizeRoundTrip) {
    struct Case {
        std::uint32_t size;
        std::uint32_t sectors;
    };
    // An empty group still takes a sector, 513 bytes spill one byte into a second, and 100 KiB is
    // exactly 102400 / 512 = 200 sectors.
    const Case cases[] = {{0, 1}, {1, 1}, {512, 1}, {513, 2}, {100 * 1024, 200}};
    std::int32_t group = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        const auto bytes = Payload(c.size, c.size);
        const std::uint32_t first = m_sectorCount;
        DornRequest written;
        ASSERT_TRUE(write(written, 3, group, bytes));
        EXPECT_TRUE(written.written);
        EXPECT_EQ(written.sector, first);
        EXPECT_EQ(written.size, c.size);
        EXPECT_EQ(m_sectorCount, first + c.sectors);
        const auto file = fileBytes();
        EXPECT_EQ(file.size(), std::uint64_t{m_sectorCount} * SectorBytes);
        for (std::uint32_t part = 0; part < c.sectors; ++part) {
            const Header h = header(file, first + part);
            EXPECT_EQ(h.group, static_cast<std::uint32_t>(group));
            EXPECT_EQ(h.part, part);
            EXPECT_EQ(h.archive, 3u);
            EXPECT_EQ(h.next, part + 1 == c.sectors ? 0 : first + part + 1);
        }
        // The last sector is padded with zeros after the data.
        const std::uint64_t lastData = std::uint64_t{first + c.sectors - 1} * SectorBytes + 8;
        // Data bytes in the last sector: 513 bytes leave 1, an empty group leaves 0 so all 512
        // must be zero, and a full sector leaves nothing to check.
        const std::uint32_t tail = c.size - (c.sectors - 1) * 512;
        for (std::uint32_t i = tail; i < 512; ++i) ASSERT_EQ(file[lastData + i], 0) << i;

        DornRequest back;
        ASSERT_TRUE(read(back, 3, group, c.size, first, CrcOf(bytes)));
        EXPECT_EQ(BytesOf(back), bytes);
        ++group;
    }
}

TEST_F(SectorFileTest, RewriteWithFewerPiecesReusesTheChainAndLeavesTheRest) {
    DornRequest first;
    ASSERT_TRUE(write(first, 0, 7, Payload(1300, 1)));  // sectors 1, 2, 3
    DornRequest other;
    ASSERT_TRUE(write(other, 0, 8, Payload(100, 2)));  // sector 4
    const auto before = fileBytes();

    DornRequest rewrite;
    // These two fields make the write follow the old chain from sector 1 instead of appending.
    rewrite.entryFound = true;
    rewrite.sector = first.sector;
    // 1000 bytes need two sectors where 1300 needed three, so the chain now ends at sector 2 and
    // sector 3 drops out of it.
    const auto bytes = Payload(1000, 3);
    ASSERT_TRUE(write(rewrite, 0, 7, bytes));
    EXPECT_EQ(rewrite.sector, 1u);
    EXPECT_EQ(m_sectorCount, 5u);
    EXPECT_EQ(header(1).next, 2u);
    EXPECT_EQ(header(2).next, 0u);
    const auto after = fileBytes();
    EXPECT_TRUE(std::equal(before.begin() + 3 * SectorBytes, before.begin() + 4 * SectorBytes,
                           after.begin() + 3 * SectorBytes))
        << "the third sector stays as it was";

    DornRequest back;
    ASSERT_TRUE(read(back, 0, 7, 1000, 1, CrcOf(bytes)));
    EXPECT_EQ(BytesOf(back), bytes);
}

TEST_F(SectorFileTest, RewriteWithMorePiecesContinuesAtTheEnd) {
    DornRequest first;
    ASSERT_TRUE(write(first, 0, 7, Payload(600, 1)));  // sectors 1, 2
    DornRequest other;
    ASSERT_TRUE(write(other, 0, 8, Payload(10, 2)));  // sector 3
    DornRequest rewrite;
    rewrite.entryFound = true;
    rewrite.sector = 1;
    // 1400 bytes need three sectors. The old chain offers 1 and 2, and sector 3 belongs to group
    // 8, so the last piece goes to sector 4.
    const auto bytes = Payload(1400, 3);
    ASSERT_TRUE(write(rewrite, 0, 7, bytes));
    EXPECT_EQ(header(2).next, 4u) << "the old chain ended; the chain goes on in a new sector";
    EXPECT_EQ(m_sectorCount, 5u);
    DornRequest back;
    ASSERT_TRUE(read(back, 0, 7, 1400, 1, CrcOf(bytes)));
    EXPECT_EQ(BytesOf(back), bytes);
    DornRequest untouched;
    ASSERT_TRUE(read(untouched, 0, 8, 10, 3, CrcOf(Payload(10, 2))));
}

TEST_F(SectorFileTest, BrokenChainFailsClearsTheEntryAndTheRewriteAppends) {
    struct Case {
        const char* name;
        std::uint32_t sector;
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Each patch changes one header field of the chain 1, 2, 3 of group 7 in archive 2. The last
    // case patches nothing and has the read start at sector 0 instead.
    const Case cases[] = {
        {"chain reaches sector 0 early", 1, 4, {0, 0, 0}},
        {"second sector names another group", 2, 0, {0, 9}},
        {"second sector names another part", 2, 2, {0, 5}},
        {"second sector names another archive", 2, 7, {4}},
        {"entry points at sector 0", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its chain in sectors 1 to 3, which holds only in a new file.
        reset();
        const auto bytes = Payload(1300, 4);
        DornRequest first;
        ASSERT_TRUE(write(first, 2, 7, bytes));  // sectors 1, 2, 3
        if (!c.bytes.empty()) patch(c.sector, c.offset, c.bytes);

        DornRequest back;
        EXPECT_FALSE(read(back, 2, 7, 1300, c.sector == 0 ? 0 : 1, CrcOf(bytes)));
        EXPECT_FALSE(back.entryFound);
        // The same record goes into the write. With entryFound cleared it appends, so sectors that
        // may belong to another group are not overwritten.
        ASSERT_TRUE(write(back, 2, 7, bytes));
        EXPECT_EQ(back.sector, 4u) << "appended, not written over the broken chain";
        DornRequest again;
        ASSERT_TRUE(read(again, 2, 7, 1300, 4, CrcOf(bytes)));
    }
}

TEST_F(SectorFileTest, FailureAtTheLastSectorKeepsTheEntryForARewrite) {
    const auto bytes = Payload(700, 5);
    DornRequest first;
    ASSERT_TRUE(write(first, 1, 3, bytes));  // sectors 1, 2

    DornRequest wrongCrc;
    // The chain itself is intact and only the checksum differs, so the entry is kept and its
    // sectors can be reused.
    EXPECT_FALSE(read(wrongCrc, 1, 3, 700, 1, CrcOf(bytes) ^ 1));
    EXPECT_TRUE(wrongCrc.entryFound);
    DornRequest versionZero;
    EXPECT_FALSE(read(versionZero, 1, 3, 700, 1, 12345, 0)) << "a CRC alone is still checked";
    DornRequest crcAndVersionZero;
    EXPECT_TRUE(read(crcAndVersionZero, 1, 3, 700, 1, 0, 0)) << "CRC 0 and version 0: not checked";

    DornRequest shorter;  // an entry shorter than the chain: the chain does not end
    // 300 bytes fit in one sector, but sector 1 still names 2 as its next. The CRC matches those
    // 300 bytes, so it is the unfinished chain that fails the read.
    EXPECT_FALSE(read(shorter, 1, 3, 300, 1,
                      CrcOf(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 300))));
    EXPECT_TRUE(shorter.entryFound);

    // wrongCrc still has entryFound set and sector 1, so the two pieces go over sectors 1 and 2
    // and the count stays at 3.
    ASSERT_TRUE(write(wrongCrc, 1, 3, Payload(700, 6)));
    EXPECT_EQ(wrongCrc.sector, 1u);
    EXPECT_EQ(m_sectorCount, 3u);
}

TEST_F(SectorFileTest, WritesRefuseWhatTheFormatCannotHold) {
    DornRequest group;
    // The header has two bytes for the group, so 0xFFFF is the highest id it can hold.
    EXPECT_FALSE(write(group, 0, 0x10000, Payload(10, 1)));
    DornRequest archive;
    // The archive has one header byte, which ends at 255.
    EXPECT_FALSE(write(archive, 256, 1, Payload(10, 1)));
    DornRequest large;
    EXPECT_FALSE(write(large, 0, 1, std::vector<std::uint8_t>(SectorFile::MaxGroupBytes + 1)));
    EXPECT_FALSE(large.written);
    // A refused write must not claim sectors, or the next group would start beyond the end of the
    // file.
    EXPECT_EQ(m_sectorCount, 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
