// Reads and writes that would pass the buffer's end: nothing read or
// written, 0 returned, the position kept and the sticky flag set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BufferTestUtil.h"
#include "core/IsaacRandom.h"

namespace mrth::tarnwick {
namespace {

using test::BufferOf;
using test::Bytes;
using test::Contents;

// Pushes Buffer operations against their limits, mostly through tables that give each operation
// every amount of room smaller than it needs. Reads are tried both at the end of the block and at
// a shorter data length, and writes run over a known fill so that a stray byte shows. Two
// operations keep partial results, a summed smart cut between values and appendBytes, and have
// tests of their own. Because the overrun flag is sticky, the table loops build a new buffer for
// each case.
struct Read {
    const char* name;
    std::uint64_t width;  // bytes the read needs from 0xFF bytes
    std::function<std::int64_t(Buffer&)> read;
};

// Widths assume input made of 0xFF bytes, which sends the smarts into their long forms: two bytes
// for the 16-bit ones and four for SmartInt. String finds no terminator in such input at any
// length, so its 9 merely sets how many lengths are tried, 0 to 8. ByteAt takes an index, so it is
// given the current position.
std::vector<Read> AllReads() {
    return {
        {"UnsignedByte", 1, [](Buffer& b) { return b.readUnsignedByte(); }},
        {"UnsignedByteAdd128", 1, [](Buffer& b) { return b.readUnsignedByteAdd128(); }},
        {"UnsignedByteNeg", 1, [](Buffer& b) { return b.readUnsignedByteNeg(); }},
        {"UnsignedByte128Minus", 1, [](Buffer& b) { return b.readUnsignedByte128Minus(); }},
        {"UnsignedShort", 2, [](Buffer& b) { return b.readUnsignedShort(); }},
        {"Short", 2, [](Buffer& b) { return b.readShort(); }},
        {"UnsignedShortLE", 2, [](Buffer& b) { return b.readUnsignedShortLE(); }},
        {"UnsignedShortAdd128", 2, [](Buffer& b) { return b.readUnsignedShortAdd128(); }},
        {"UnsignedShortLEAdd128", 2, [](Buffer& b) { return b.readUnsignedShortLEAdd128(); }},
        {"UnsignedMedium", 3, [](Buffer& b) { return b.readUnsignedMedium(); }},
        {"UnsignedMediumAlt", 3, [](Buffer& b) { return b.readUnsignedMediumAlt(); }},
        {"MediumAlt", 3, [](Buffer& b) { return b.readMediumAlt(); }},
        {"Int", 4, [](Buffer& b) { return b.readInt(); }},
        {"IntLE", 4, [](Buffer& b) { return b.readIntLE(); }},
        {"IntME", 4, [](Buffer& b) { return b.readIntME(); }},
        {"IntIME", 4, [](Buffer& b) { return b.readIntIME(); }},
        {"Long", 8, [](Buffer& b) { return b.readLong(); }},
        {"Float", 4, [](Buffer& b) { return static_cast<std::int64_t>(b.readFloat()); }},
        {"UnsignedSmart", 2, [](Buffer& b) { return b.readUnsignedSmart(); }},
        {"SmartInt", 4, [](Buffer& b) { return b.readSmartInt(); }},
        {"SignedSmart", 2, [](Buffer& b) { return b.readSignedSmart(); }},
        {"String", 9, [](Buffer& b) { return static_cast<std::int64_t>(b.readString().size()); }},
        {"PrefixedString", 1, [](Buffer& b) { return static_cast<std::int64_t>(b.readPrefixedString().size()); }},
        {"ByteAt", 1, [](Buffer& b) { return b.byteAt(b.position()); }},
    };
}

TEST(BufferOverrun, ShortInputReadsNothing) {
    for (const Read& read : AllReads()) {
        SCOPED_TRACE(read.name);
        // Stops one short of the width, so each length tried is too small; Int gets 0, 1, 2 and 3
        // bytes.
        for (std::uint64_t have = 0; have < read.width; ++have) {
            SCOPED_TRACE(have);
            // Ending at the capacity (ASan sees any byte read past it)...
            Buffer exact = BufferOf(Bytes(have, 0xFF));
            EXPECT_EQ(read.read(exact), 0);
            EXPECT_TRUE(exact.hasOverrun());
            EXPECT_EQ(exact.position(), 0u);
            // ...and at a data length inside a larger block.
            Buffer framed = BufferOf(Bytes(16, 0xFF));
            // The two bytes before the position are not readable input, so have + 2 leaves exactly
            // have bytes. More 0xFF bytes follow in the block, and a read that checked the
            // capacity instead of the data length would succeed and return something other than 0.
            framed.setDataLength(have + 2);
            framed.setPosition(2);
            EXPECT_EQ(read.read(framed), 0);
            EXPECT_TRUE(framed.hasOverrun());
            EXPECT_EQ(framed.position(), 2u);
        }
    }
}

TEST(BufferOverrun, SmartsWhoseFirstByteAsksForMore) {
    // The 0xFF table above covers the long forms; here the short form of
    // the int smart and a sum cut after a 0x7FFF.
    Buffer smartInt = BufferOf({0x00});
    EXPECT_EQ(smartInt.readSmartInt(), 0);
    EXPECT_TRUE(smartInt.hasOverrun());
    EXPECT_EQ(smartInt.position(), 0u);

    Buffer summed = BufferOf({0xFF, 0xFF, 0xFF});
    // The first smart, FF FF, is complete and asks for another, whose second byte is absent. The
    // sum so far is returned and the position stays behind the last whole smart, so only the flag
    // tells this from a finished sum.
    EXPECT_EQ(summed.readSummedSmart(), 0x7FFF);
    EXPECT_TRUE(summed.hasOverrun());
    EXPECT_EQ(summed.position(), 2u);
}

TEST(BufferOverrun, ASummedSmartPastThirtyOneBitsIsRefused) {
    // 65538 runs of 0x7FFF sum to 0x7FFFFFFE: one more reaches the top
    // exactly, two more would pass it.
    struct Case {
        const char* name;
        int runs;
        int last;
        bool refused;
    };
    // 65538 * 32767 = 2147483646, so a last value of 1 gives 2147483647, the int32 maximum, and 2
    // passes it. With 65539 runs the sum is already too large before the closing 0.
    const Case cases[] = {
        {"the largest sum", 65538, 1, false},
        {"one past it in the last value", 65538, 2, true},
        {"one run too many", 65539, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        for (int i = 0; i < c.runs; ++i) bytes.insert(bytes.end(), {0xFF, 0xFF});
        // Values below 0x80 are one-byte smarts, and being different from 0x7FFF they end the sum.
        bytes.push_back(static_cast<std::uint8_t>(c.last));
        Buffer buffer = BufferOf(bytes);
        const std::int32_t sum = buffer.readSummedSmart();
        EXPECT_EQ(buffer.hasOverrun(), c.refused);
        // A refused sum returns 0, unlike one cut short by the end of the input, which keeps its
        // partial value.
        EXPECT_EQ(sum, c.refused ? 0 : 0x7FFFFFFF);
    }
}

TEST(BufferOverrun, OverrunPastAPositionBeyondTheEnd) {
    Buffer buffer = BufferOf(Bytes(8, 1));
    // This is 2^64 - 2, where adding a width of 4 would wrap round to 2 and look in range.
    // Limiting the position to MaxPosition keeps such sums from wrapping.
    buffer.setPosition(~std::uint64_t{0} - 1);
    EXPECT_EQ(buffer.position(), Buffer::MaxPosition);
    EXPECT_EQ(buffer.readInt(), 0);
    EXPECT_EQ(buffer.readString(), "");
    EXPECT_TRUE(buffer.hasOverrun());
    buffer.writeLong(5);
    buffer.appendBytes("ab", 2);
    // Back in range, so that the count alone is what makes the next write fail.
    buffer.setPosition(0);
    // One more byte for the terminator would wrap this count to 0, so the check must not simply
    // add the two.
    buffer.writeBytesTerminated("ab", ~std::uint64_t{0});
    EXPECT_EQ(Contents(buffer), Bytes(8, 1));
}

TEST(BufferOverrun, StringWithoutTerminator) {
    Buffer buffer = BufferOf({'a', 'b', 'c'});
    EXPECT_EQ(buffer.readString(), "");
    EXPECT_TRUE(buffer.hasOverrun());
    EXPECT_EQ(buffer.position(), 0u);

    // The terminator lies past the data length.
    Buffer framed = BufferOf({'a', 'b', 0});
    // The zero is still in the block at index 2, but the search has to end at the data length.
    framed.setDataLength(2);
    EXPECT_EQ(framed.readString(), "");
    EXPECT_TRUE(framed.hasOverrun());

    // The prefix byte is present and valid, yet the position must return to before it when the
    // string behind it has no end.
    Buffer prefixed = BufferOf({0, 'a'});
    EXPECT_EQ(prefixed.readPrefixedString(), "");
    EXPECT_TRUE(prefixed.hasOverrun());
    EXPECT_EQ(prefixed.position(), 0u);
}

TEST(BufferOverrun, FlagStaysUntilCleared) {
    Buffer buffer = BufferOf({1, 2});
    EXPECT_EQ(buffer.readInt(), 0);
    EXPECT_TRUE(buffer.hasOverrun());
    // The flag does not block later operations: a read that fits still works, and the failed
    // readInt left the position at 0 for it.
    EXPECT_EQ(buffer.readUnsignedShort(), 0x0102);
    EXPECT_TRUE(buffer.hasOverrun());
    // Rewinding does not clear the flag either; only clearOverrun does, and it leaves the position
    // alone, so the last read gets the second byte.
    buffer.setPosition(0);
    EXPECT_EQ(buffer.readUnsignedByte(), 1);
    EXPECT_TRUE(buffer.hasOverrun());
    buffer.clearOverrun();
    EXPECT_FALSE(buffer.hasOverrun());
    EXPECT_EQ(buffer.readUnsignedByte(), 2);
    EXPECT_FALSE(buffer.hasOverrun());
}

TEST(BufferOverrun, WritesPastTheCapacityLeaveMemoryUntouched) {
    // Declared ahead of the table because the Opcode row captures it by reference.
    auto cipher = std::make_unique<IsaacRandom>();
    const std::array<std::uint32_t, 4> seed{};
    cipher->Init(seed);
    struct Write {
        const char* name;
        std::uint64_t width;
        std::function<void(Buffer&)> write;
    };
    // String needs five bytes: a leading zero, three characters and the terminator. Terminated
    // needs four, as its count of 3 leaves out the terminator.
    const Write writes[] = {
        {"Byte", 1, [](Buffer& b) { b.writeByte(1); }},
        {"ByteAdd128", 1, [](Buffer& b) { b.writeByteAdd128(1); }},
        {"ByteNeg", 1, [](Buffer& b) { b.writeByteNeg(1); }},
        {"Byte128Minus", 1, [](Buffer& b) { b.writeByte128Minus(1); }},
        {"Short", 2, [](Buffer& b) { b.writeShort(1); }},
        {"ShortLE", 2, [](Buffer& b) { b.writeShortLE(1); }},
        {"ShortAdd128", 2, [](Buffer& b) { b.writeShortAdd128(1); }},
        {"ShortLEAdd128", 2, [](Buffer& b) { b.writeShortLEAdd128(1); }},
        {"Medium", 3, [](Buffer& b) { b.writeMedium(1); }},
        {"Int", 4, [](Buffer& b) { b.writeInt(1); }},
        {"IntLE", 4, [](Buffer& b) { b.writeIntLE(1); }},
        {"IntME", 4, [](Buffer& b) { b.writeIntME(1); }},
        {"IntIME", 4, [](Buffer& b) { b.writeIntIME(1); }},
        {"Long", 8, [](Buffer& b) { b.writeLong(1); }},
        {"Long48", 6, [](Buffer& b) { b.writeLong48(1); }},
        {"String", 5, [](Buffer& b) { b.writeString("abc", Buffer::LeadingZero::Yes); }},
        {"Terminated", 4, [](Buffer& b) { b.writeBytesTerminated("abc", 3); }},
        {"Opcode", 1, [&cipher](Buffer& b) { b.writeOpcode(1, *cipher); }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        for (std::uint64_t room = 0; room < write.width; ++room) {
            SCOPED_TRACE(room);
            // Three bytes in front of the position plus the room under test: Int with room 3 gets
            // a block of six. The fill reveals both a partial write at the end and one that strays
            // in front of the position.
            Buffer buffer = BufferOf(Bytes(3 + room, 0xAA));
            buffer.setPosition(3);
            write.write(buffer);
            EXPECT_TRUE(buffer.hasOverrun());
            EXPECT_EQ(buffer.position(), 3u);
            EXPECT_EQ(Contents(buffer), Bytes(3 + room, 0xAA));
        }
    }
}

TEST(BufferOverrun, LengthPatchesOutsideTheWrittenBytes) {
    // Four bytes written: no body of these lengths fits behind its length.
    for (const int length : {-1, 4, 1000}) {
        SCOPED_TRACE(length);
        Buffer buffer = BufferOf(Bytes(4, 0xAA));
        buffer.setPosition(4);
        buffer.writeShortLength(length);
        buffer.writeIntLength(length);
        buffer.writeByteLength(length);
        EXPECT_TRUE(buffer.hasOverrun());
        EXPECT_EQ(Contents(buffer), Bytes(4, 0xAA));
    }
}

TEST(BufferOverrun, AppendIsCutAtTheCapacity) {
    Buffer buffer = BufferOf(Bytes(5, 0));
    buffer.setPosition(2);
    buffer.appendBytes("xy", 2);
    EXPECT_FALSE(buffer.hasOverrun());
    // One byte is left, so only 'a' is stored and the position moves to the end. This differs from
    // writeBytesTerminated, which writes nothing unless the whole string fits.
    buffer.appendBytes("abc", 3);
    EXPECT_TRUE(buffer.hasOverrun());
    EXPECT_EQ(buffer.position(), 5u);
    EXPECT_EQ(Contents(buffer), (Bytes{0, 0, 'x', 'y', 'a'}));
}

// ConsumeBytes from a source at position 1 into a destination at position
// 1: a whole copy moves both, a short side moves neither and flags itself.
TEST(BufferOverrun, ConsumeBytesCopiesAndMovesBothOrNeither) {
    struct Case {
        const char* name;
        std::uint64_t count;
        std::uint64_t destinationCapacity;
        std::uint64_t sourceEnd;  // the source's readable end
        bool copied;
        bool sourceFlagged;
        bool destinationFlagged;
    };
    // Both sides start at 1, so a source end of 5 offers four bytes and a capacity of 4 takes
    // three. The row past the data length asks for three with two readable, although the block
    // holds more. A count of 0 is no overrun and flags neither side.
    const Case cases[] = {
        {"count 0", 0, 4, 5, false, false, false},
        {"three bytes", 3, 4, 5, true, false, false},
        {"to the source's end", 4, 5, 5, true, false, false},
        {"past the source's end", 5, 8, 5, false, true, false},
        {"past the data length", 3, 4, 3, false, true, false},
        {"past the destination's room", 4, 4, 5, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9 lies in front of the position and must not turn up in the destination.
        Buffer in = BufferOf({9, 1, 2, 3, 4});
        in.setDataLength(c.sourceEnd);
        in.setPosition(1);
        Buffer out(c.destinationCapacity);
        // Gives the bytes that must stay untouched, index 0 included, a known value to compare
        // with.
        std::memset(out.data(), 0xEE, c.destinationCapacity);
        out.setPosition(1);
        ConsumeBytes(in, out, c.count);
        const std::uint64_t moved = c.copied ? c.count : 0;
        EXPECT_EQ(in.position(), 1 + moved);
        EXPECT_EQ(out.position(), 1 + moved);
        EXPECT_EQ(in.hasOverrun(), c.sourceFlagged);
        EXPECT_EQ(out.hasOverrun(), c.destinationFlagged);
        Bytes expected(c.destinationCapacity, 0xEE);
        // The source holds the value 1 + i at index 1 + i, so the same number serves as index and
        // as expected byte.
        for (std::uint64_t i = 0; i < moved; ++i)
            expected[1 + i] = static_cast<std::uint8_t>(1 + i);
        EXPECT_EQ(Contents(out), expected);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
