#pragma once
// The one byte container of the game protocol and of the cache: one position
// for reading and writing, big-endian values, the protocol's transformed
// variants, smart integers, CP1252 strings, bit access and the block ciphers.
//
// Every read is checked against the readable end: the capacity, or a smaller
// data length set by whoever filled the buffer (a packet's size). A read that
// would pass it reads nothing, returns 0 (an empty text for a string), leaves
// the position and sets the sticky overrun flag; callers test hasOverrun()
// after each record and refuse it. Writes are checked against the capacity
// the same way: a write that does not fit writes nothing and sets the flag.
//
// A buffer is used by one thread at a time.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/BufferAllocator.h"
#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {

class RsaPublicKey;

class Buffer {
public:
    // resize flags.
    static constexpr std::uint32_t NewBlock = 1;      // take a new block even when one exists
    static constexpr std::uint32_t KeepContents = 2;  // copy the old bytes into the new block
    static constexpr std::uint32_t Unzeroed = 4;      // leave new storage as it comes

    enum class LeadingZero { No, Yes };

    static constexpr std::uint64_t MaxPosition = std::uint64_t{1} << 60;

    Buffer() = default;
    // No storage yet; blocks come from allocator once it has some.
    explicit Buffer(const BufferAllocator& allocator) : m_allocator(&allocator) {}
    // A new block of capacity bytes with its contents unset.
    explicit Buffer(std::uint64_t capacity, const BufferAllocator& allocator = HeapBufferAllocator());
    // A view of length bytes that belong to whoever made the view (the files
    // of a split group share their group's block): never freed through it,
    // and they must outlive it. Moving or swapping the buffer moves the view.
    // A resize that replaces the bytes takes a block of its own from the
    // pooled allocator, as any buffer would.
    struct BorrowedBytes {};
    Buffer(std::uint8_t* bytes, std::uint64_t length, BorrowedBytes) noexcept
        : m_allocator(&PooledBufferAllocator()),
          m_capacity(length),
          m_data(length != 0 ? bytes : nullptr),
          m_readEnd(length),
          m_borrowed(length != 0) {}
    ~Buffer();
    // Moving takes the whole state (storage, position, data length, flag,
    // bit access) and leaves the source empty.
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    // Exchanges the whole state with other (storage moves with its allocator).
    void swap(Buffer& other) noexcept {
        std::swap(m_allocator, other.m_allocator);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_data, other.m_data);
        std::swap(m_position, other.m_position);
        std::swap(m_dataLength, other.m_dataLength);
        std::swap(m_readEnd, other.m_readEnd);
        std::swap(m_bitPosition, other.m_bitPosition);
        std::swap(m_bitAccess, other.m_bitAccess);
        std::swap(m_overrun, other.m_overrun);
        std::swap(m_borrowed, other.m_borrowed);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Storage. resize never moves the position:
    //  - size equal to the capacity: the block stays and is zeroed unless
    //    both KeepContents and Unzeroed are set;
    //  - otherwise, with NewBlock set, size 0 or no block: size 0 frees the
    //    block; else a new block (zeroed unless Unzeroed; the old bytes copied
    //    with KeepContents) replaces the old one;
    //  - otherwise nothing changes.
    void resize(std::uint64_t size, std::uint32_t flags);
    // Frees the storage and returns to the empty state (flag and data length too).
    void clear();

    std::uint64_t capacity() const { return m_capacity; }
    // Whether the bytes are a view of someone else's (see BorrowedBytes).
    bool borrowsBytes() const { return m_borrowed; }
    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::uint64_t position() const { return m_position; }
    // Any position past MaxPosition is kept as MaxPosition: reads and writes
    // there overrun all the same, and the end checks stay one comparison.
    void setPosition(std::uint64_t position) { m_position = position < MaxPosition ? position : MaxPosition; }

    // The readable end is min(capacity, data length); without a data length
    // it is the capacity.
    void setDataLength(std::uint64_t length);
    void clearDataLength();
    std::uint64_t readableEnd() const { return m_readEnd; }
    // Bytes readable from the position (0 past the end).
    std::uint64_t remaining() const { return m_position < m_readEnd ? m_readEnd - m_position : 0; }

    // Sticky: set by any read, write or cipher step that would pass its end,
    // and kept until cleared.
    bool hasOverrun() const { return m_overrun; }
    void clearOverrun() { m_overrun = false; }

    // Reads (see the class comment for overruns).
    int readUnsignedByte() { return canRead(1) ? m_data[m_position++] : overrun(); }
    int readUnsignedByteAdd128() { return canRead(1) ? (m_data[m_position++] - 128) & 0xFF : overrun(); }
    int readUnsignedByteNeg() { return canRead(1) ? (-m_data[m_position++]) & 0xFF : overrun(); }
    int readUnsignedByte128Minus() { return canRead(1) ? (128 - m_data[m_position++]) & 0xFF : overrun(); }
    // The byte at offset, without moving the position.
    int byteAt(std::uint64_t offset);

    int readUnsignedShort() { return canRead(2) ? take<std::uint16_t>() : overrun(); }
    int readShort() { return static_cast<std::int16_t>(readUnsignedShort()); }
    int readUnsignedShortLE() {
        if (!canRead(2)) return overrun();
        const std::uint8_t* p = takeBytes(2);
        return p[0] | p[1] << 8;
    }
    int readUnsignedShortAdd128() {
        if (!canRead(2)) return overrun();
        const std::uint8_t* p = takeBytes(2);
        return p[0] << 8 | ((p[1] - 128) & 0xFF);
    }
    int readUnsignedShortLEAdd128() {
        if (!canRead(2)) return overrun();
        const std::uint8_t* p = takeBytes(2);
        return p[1] << 8 | ((p[0] - 128) & 0xFF);
    }

    int readUnsignedMedium() {
        if (!canRead(3)) return overrun();
        const std::uint8_t* p = takeBytes(3);
        return p[0] << 16 | p[1] << 8 | p[2];
    }
    int readUnsignedMediumAlt() {
        if (!canRead(3)) return overrun();
        const std::uint8_t* p = takeBytes(3);
        return p[1] << 16 | p[0] << 8 | p[2];
    }
    int readMediumAlt() {
        const int value = readUnsignedMediumAlt();
        return value > 0x7FFFFF ? value - 0x1000000 : value;
    }

    std::int32_t readInt() { return canRead(4) ? static_cast<std::int32_t>(take<std::uint32_t>()) : overrun(); }
    std::int32_t readIntLE() {
        if (!canRead(4)) return overrun();
        const std::uint8_t* p = takeBytes(4);
        return static_cast<std::int32_t>(assemble(p[3], p[2], p[1], p[0]));
    }
    std::int32_t readIntME() {
        if (!canRead(4)) return overrun();
        const std::uint8_t* p = takeBytes(4);
        return static_cast<std::int32_t>(assemble(p[1], p[0], p[3], p[2]));
    }
    std::int32_t readIntIME() {
        if (!canRead(4)) return overrun();
        const std::uint8_t* p = takeBytes(4);
        return static_cast<std::int32_t>(assemble(p[2], p[3], p[0], p[1]));
    }
    std::int64_t readLong() { return canRead(8) ? static_cast<std::int64_t>(take<std::uint64_t>()) : overrun(); }
    float readFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(readInt())); }

    // 0..32767: one byte below 128, else two bytes minus 0x8000.
    int readUnsignedSmart() {
        if (!canRead(1)) return overrun();
        if (m_data[m_position] < 128) return m_data[m_position++];
        return canRead(2) ? take<std::uint16_t>() - 0x8000 : overrun();
    }
    // -1..0x7FFFFFFF: four bytes with bit 31 cleared when the first byte has
    // bit 7 set, else two bytes where 0x7FFF means -1.
    std::int32_t readSmartInt() {
        if (!canRead(1)) return overrun();
        if (m_data[m_position] & 0x80) {
            return canRead(4) ? static_cast<std::int32_t>(take<std::uint32_t>() & 0x7FFFFFFF) : overrun();
        }
        if (!canRead(2)) return overrun();
        const int value = take<std::uint16_t>();
        return value == 0x7FFF ? -1 : value;
    }
    // Adds unsigned smarts while each equals 0x7FFF, the last one included.
    // A sum past 0x7FFFFFFF is an overrun (0, the flag set): a hostile run of
    // 0x7FFF must not wrap into a small or negative value.
    std::int32_t readSummedSmart() {
        std::int64_t sum = 0;
        int value = 0;
        while ((value = readUnsignedSmart()) == 0x7FFF) {
            sum += 0x7FFF;
            if (sum > 0x7FFFFFFF) return overrun();
        }
        sum += value;
        return sum > 0x7FFFFFFF ? overrun() : static_cast<std::int32_t>(sum);
    }
    // -64..63 in one byte, else -16384..16383 in two.
    int readSignedSmart() {
        if (!canRead(1)) return overrun();
        if (m_data[m_position] < 128) return m_data[m_position++] - 64;
        return canRead(2) ? take<std::uint16_t>() - 0xC000 : overrun();
    }

    // CP1252 bytes up to a 0 byte, as UTF-8; a missing terminator is an overrun.
    std::string readString() {
        const std::uint64_t available = remaining();
        const std::uint8_t* start = m_data + m_position;
#if defined(__SSE2__)
        // Most texts end within 16 bytes: one compare finds the terminator
        // and whether any byte needs converting, without a call.
        if (available >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
            const auto zeros = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
            if (zeros != 0) {
                const auto length = static_cast<std::size_t>(std::countr_zero(zeros));
                m_position += length + 1;
                const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
                if ((high & ((1u << length) - 1u)) == 0)
                    return std::string(reinterpret_cast<const char*>(start), length);
                return textOf(start, length);
            }
        }
#endif
        const void* terminator = available == 0 ? nullptr : std::memchr(start, 0, available);
        if (terminator == nullptr) [[unlikely]] {
            m_overrun = true;
            return {};
        }
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(terminator) - start);
        m_position += length + 1;
        std::uint8_t any = 0;
        for (std::size_t i = 0; i < length; ++i) any |= start[i];
        if (any < 0x80) return std::string(reinterpret_cast<const char*>(start), length);
        return textOf(start, length);
    }
    // One byte: 0 continues as readString, anything else gives an empty text.
    std::string readPrefixedString();
    // The packet type deciphered with the stream's words (one word per byte):
    // below 128 in one byte, else ((first - 128) << 8) | second.
    int readOpcode(IsaacRandom& cipher);

    // Writes (see the class comment for overruns).
    void writeByte(int value) {
        if (canWrite(1)) m_data[m_position++] = static_cast<std::uint8_t>(value);
        else m_overrun = true;
    }
    void writeByteAdd128(int value) { writeByte(static_cast<int>(static_cast<unsigned>(value) + 128u)); }
    void writeByteNeg(int value) { writeByte(static_cast<int>(0u - static_cast<unsigned>(value))); }
    void writeByte128Minus(int value) { writeByte(static_cast<int>(128u - static_cast<unsigned>(value))); }

    void writeShort(int value) { put<std::uint16_t>(static_cast<std::uint16_t>(value)); }
    void writeShortLE(int value) { writeBytes(value, value >> 8); }
    void writeShortAdd128(int value) { writeBytes(value >> 8, static_cast<int>(static_cast<unsigned>(value) + 128u)); }
    void writeShortLEAdd128(int value) { writeBytes(static_cast<int>(static_cast<unsigned>(value) + 128u), value >> 8); }
    void writeMedium(int value) { writeBytes(value >> 16, value >> 8, value); }

    void writeInt(std::int32_t value) { put<std::uint32_t>(static_cast<std::uint32_t>(value)); }
    void writeIntLE(std::int32_t value) { writeBytes(value, value >> 8, value >> 16, value >> 24); }
    void writeIntME(std::int32_t value) { writeBytes(value >> 16, value >> 24, value, value >> 8); }
    void writeIntIME(std::int32_t value) { writeBytes(value >> 8, value, value >> 24, value >> 16); }
    void writeLong(std::int64_t value) { put<std::uint64_t>(static_cast<std::uint64_t>(value)); }
    // The low 48 bits, big-endian.
    void writeLong48(std::int64_t value);

    // UTF-8 text as CP1252 and a 0 byte (a 0 byte first with LeadingZero::Yes).
    // A character outside CP1252, a 4-byte sequence and a sequence cut off by
    // the end of the text each become '?'; the text ends at an embedded 0.
    void writeString(std::string_view text, LeadingZero leadingZero = LeadingZero::No);
    // The bytes writeString writes for the text (without a leading zero),
    // the terminator included: files sized ahead of writing use it.
    static std::uint64_t stringBytes(std::string_view text);
    // The bytes as they are, then a 0 byte.
    void writeBytesTerminated(const void* bytes, std::uint64_t count);
    // Raw bytes, cut at the capacity (a cut sets the flag).
    void appendBytes(const void* bytes, std::uint64_t count);
    // The count bytes at the position, for the caller to fill, with the
    // position moved past them; null (and the flag set) when they do not fit.
    std::uint8_t* claimBytes(std::uint64_t count) {
        if (count >= MaxPosition || !canWrite(count)) {
            m_overrun = true;
            return nullptr;
        }
        std::uint8_t* bytes = m_data + m_position;
        m_position += count;
        return bytes;
    }
    // (type + next word) & 0xFF.
    void writeOpcode(int type, IsaacRandom& cipher) {
        if (!canWrite(1)) {
            m_overrun = true;
            return;
        }
        m_data[m_position++] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(type) + cipher.Next());
    }

    // Length patches: store n before a body of n bytes that ends at the
    // position (in 2, 4 or 1 bytes); the position does not move.
    void writeShortLength(int length) { patchLength(length, 2); }
    void writeIntLength(int length) { patchLength(length, 4); }
    void writeByteLength(int length) { patchLength(length, 1); }

    // Bit access: reads count bits from the most significant bit of each
    // byte. Byte reads and writes must not be mixed in between.
    void beginBitAccess() {
        if (m_bitAccess) endBitAccess();
        m_bitAccess = true;
        m_bitPosition = m_position * 8;
    }
    // 1 to 32 bits as an unsigned value; past the readable end it reads nothing.
    std::uint32_t readBits(int count);
    // Bits left before the readable end (0 past it).
    std::uint64_t bitsRemaining() const;
    // Moves the position to the next whole byte; nothing when not in bit access.
    void endBitAccess() {
        if (!m_bitAccess) return;
        m_position = (m_bitPosition + 7) >> 3;
        m_bitAccess = false;
    }
    bool inBitAccess() const { return m_bitAccess; }

    // Replaces bytes 0 .. position-1 by a 16-bit length and their RSA block,
    // with the position after them. False, with the buffer unchanged, when
    // the library fails, the plaintext is not below the modulus or the block
    // would not fit the capacity.
    [[nodiscard]] bool rsaEncrypt(const RsaPublicKey& key);
    // Whole 8-byte blocks of [start, end) and of [0, length), in place;
    // trailing bytes stay as they are and the position does not move. A
    // range past the readable end changes nothing and sets the flag.
    void xteaEncipher(const XteaKey& key, std::uint64_t start, std::uint64_t end);
    void xteaDecipher(const XteaKey& key, std::uint64_t length);
    // True when the 4 bytes before the position hold the big-endian CRC-32
    // of all the bytes before them; the position does not move.
    [[nodiscard]] bool checkCrc32();

private:
    // Positions and capacities stay below MaxPosition, so the difference of
    // two of them is exact as a signed value.
    bool canRead(std::uint64_t count) const {
        return __builtin_expect(static_cast<std::int64_t>(m_readEnd - m_position) >= static_cast<std::int64_t>(count), 1);
    }
    bool canWrite(std::uint64_t count) const {
        return __builtin_expect(static_cast<std::int64_t>(m_capacity - m_position) >= static_cast<std::int64_t>(count), 1);
    }
    int overrun() {
        m_overrun = true;
        return 0;
    }
    const std::uint8_t* takeBytes(std::uint64_t count) {
        const std::uint8_t* p = m_data + m_position;
        m_position += count;
        return p;
    }
    static std::uint32_t assemble(std::uint32_t b3, std::uint32_t b2, std::uint32_t b1, std::uint32_t b0) {
        return b3 << 24 | b2 << 16 | b1 << 8 | b0;
    }
    template <typename T>
    static T swapToHost(T value) {
        if constexpr (std::endian::native == std::endian::big) {
            return value;
        } else if constexpr (sizeof(T) == 2) {
            return __builtin_bswap16(value);
        } else if constexpr (sizeof(T) == 4) {
            return __builtin_bswap32(value);
        } else {
            return __builtin_bswap64(value);
        }
    }
    // A big-endian value at the position; the caller has checked the room.
    template <typename T>
    T take() {
        T value;
        std::memcpy(&value, m_data + m_position, sizeof value);
        m_position += sizeof value;
        return swapToHost(value);
    }
    template <typename T>
    void put(T value) {
        if (!canWrite(sizeof value)) {
            m_overrun = true;
            return;
        }
        value = swapToHost(value);
        std::memcpy(m_data + m_position, &value, sizeof value);
        m_position += sizeof value;
    }
    // The low bytes of each value in order, all or nothing.
    template <typename... Values>
    void writeBytes(Values... values) {
        if (!canWrite(sizeof...(values))) {
            m_overrun = true;
            return;
        }
        ((m_data[m_position++] = static_cast<std::uint8_t>(values)), ...);
    }
    // UTF-8 of CP1252 bytes that are not all ASCII.
    static std::string textOf(const std::uint8_t* bytes, std::size_t length);
    void patchLength(int length, std::uint64_t width);
    void updateReadEnd();
    void releaseStorage();

    static constexpr std::uint64_t NoDataLength = ~std::uint64_t{0};

    const BufferAllocator* m_allocator = &HeapBufferAllocator();
    std::uint64_t m_capacity = 0;
    std::uint8_t* m_data = nullptr;
    std::uint64_t m_position = 0;
    std::uint64_t m_dataLength = NoDataLength;
    std::uint64_t m_readEnd = 0;
    std::uint64_t m_bitPosition = 0;
    bool m_bitAccess = false;
    bool m_overrun = false;
    bool m_borrowed = false;  // m_data belongs to someone else

    friend void ConsumeBytes(Buffer& in, Buffer& out, std::uint64_t count);
};

inline std::uint32_t Buffer::readBits(int count) {
    const std::uint64_t endBits = m_readEnd * 8;
    if (!m_bitAccess || count < 1 || count > 32 || m_bitPosition > endBits ||
        endBits - m_bitPosition < static_cast<std::uint64_t>(count)) [[unlikely]] {
        m_overrun = true;
        return 0;
    }
    const std::uint64_t byte = m_bitPosition >> 3;
    const unsigned skip = static_cast<unsigned>(m_bitPosition & 7);
    m_bitPosition += static_cast<std::uint64_t>(count);
    if (m_readEnd - byte >= 8) [[likely]] {
        // One 64-bit load holds the at most 39 bits spanned.
        std::uint64_t word;
        std::memcpy(&word, m_data + byte, sizeof word);
        word = swapToHost(word);
        return static_cast<std::uint32_t>((word << skip) >> (64 - count));
    }
    const unsigned spanBytes = (skip + static_cast<unsigned>(count) + 7) >> 3;
    std::uint64_t word = 0;
    for (unsigned i = 0; i < spanBytes; ++i) word = word << 8 | m_data[byte + i];
    word >>= spanBytes * 8 - skip - static_cast<unsigned>(count);
    return static_cast<std::uint32_t>(word & ((std::uint64_t{1} << count) - 1));
}

// The cache decoders' name for the big-endian 16-bit read: the same read,
// overrun rules included, for code that takes any reader position.
inline int ReadU16BE(Buffer& reader) { return reader.readUnsignedShort(); }

// Copies count bytes at in's position to out's position and moves both past
// them; a count of 0 does nothing. When in has fewer readable bytes or out
// no room for them, nothing is copied, neither position moves and the short
// side's overrun flag is set. in and out are two buffers.
void ConsumeBytes(Buffer& in, Buffer& out, std::uint64_t count);

inline std::uint64_t Buffer::bitsRemaining() const {
    const std::uint64_t endBits = m_readEnd * 8;
    return m_bitPosition < endBits ? endBits - m_bitPosition : 0;
}

}  // namespace mrth::tarnwick

namespace mrth {

template <class Job>
struct TaskJobTraits;

// A worker task's message job is read from its start.
template <>
struct TaskJobTraits<tarnwick::Buffer> {
    static void Rewind(tarnwick::Buffer& job) { job.setPosition(0); }
};

}  // namespace mrth
