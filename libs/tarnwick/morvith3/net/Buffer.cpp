// Storage, raw writes and the length patches of Buffer.
#include "tarnwick/morvith3/net/Buffer.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "core/IsaacRandom.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint64_t BlockAlignment = 16;

}  // namespace

// The allocator is kept by address and must outlive the Buffer. The new block is not zeroed, and a
// capacity of 0 allocates nothing.
Buffer::Buffer(std::uint64_t capacity, const BufferAllocator& allocator) : m_allocator(&allocator) {
    resize(capacity, NewBlock | Unzeroed);
}

Buffer::~Buffer() { releaseStorage(); }

// The source is left with no block and a capacity of 0, so its destructor releases nothing.
Buffer::Buffer(Buffer&& other) noexcept
    : m_allocator(other.m_allocator),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_position(std::exchange(other.m_position, 0)),
      m_dataLength(std::exchange(other.m_dataLength, NoDataLength)),
      m_readEnd(std::exchange(other.m_readEnd, 0)),
      m_bitPosition(std::exchange(other.m_bitPosition, 0)),
      m_bitAccess(std::exchange(other.m_bitAccess, false)),
      m_overrun(std::exchange(other.m_overrun, false)),
      m_borrowed(std::exchange(other.m_borrowed, false)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        // Must come before the allocator is replaced, since a block goes back to the allocator it
        // came from.
        releaseStorage();
        m_allocator = other.m_allocator;
        m_capacity = std::exchange(other.m_capacity, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_position = std::exchange(other.m_position, 0);
        m_dataLength = std::exchange(other.m_dataLength, NoDataLength);
        m_readEnd = std::exchange(other.m_readEnd, 0);
        m_bitPosition = std::exchange(other.m_bitPosition, 0);
        m_bitAccess = std::exchange(other.m_bitAccess, false);
        m_overrun = std::exchange(other.m_overrun, false);
        m_borrowed = std::exchange(other.m_borrowed, false);
    }
    return *this;
}

void Buffer::releaseStorage() {
    // A borrowed block belongs to someone else and is only forgotten.
    if (m_capacity != 0 && !m_borrowed) m_allocator->release(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_borrowed = false;
}

void Buffer::resize(std::uint64_t size, std::uint32_t flags) {
    if (size == m_capacity) {
        const bool keep = (flags & KeepContents) && (flags & Unzeroed);
        if (!keep && m_capacity != 0) std::memset(m_data, 0, m_capacity);
        return;
    }
    // A new size alone changes nothing: a Buffer that has a block keeps it at its old capacity
    // unless NewBlock is given or the size is 0.
    const bool replace = (flags & NewBlock) || size == 0 || m_data == nullptr;
    if (!replace) return;
    if (size == 0) {
        releaseStorage();
        updateReadEnd();
        return;
    }
    auto* block = static_cast<std::uint8_t*>(m_allocator->allocate(size, BlockAlignment));
    if (!(flags & Unzeroed)) std::memset(block, 0, size);
    // Copies while the old block is still there, hence before releaseStorage. Growing from 10 to
    // 16 copies 10 bytes, and so does shrinking from 16 to 10.
    if ((flags & KeepContents) && m_capacity != 0) std::memcpy(block, m_data, std::min(m_capacity, size));
    releaseStorage();
    m_data = block;
    m_capacity = size;
    updateReadEnd();
}

// Goes further than a resize to 0, which leaves the position, the data length and the overrun mark
// as they were.
void Buffer::clear() {
    releaseStorage();
    m_position = 0;
    m_dataLength = NoDataLength;
    m_readEnd = 0;
    m_bitPosition = 0;
    m_bitAccess = false;
    m_overrun = false;
}

void Buffer::setDataLength(std::uint64_t length) {
    m_dataLength = length;
    updateReadEnd();
}

void Buffer::clearDataLength() {
    m_dataLength = NoDataLength;
    updateReadEnd();
}

// Must follow each change of capacity or data length, as reads are checked against this value. A
// capacity of 100 with a length of 40 gives 40, and with a length of 500 it gives 100.
void Buffer::updateReadEnd() { m_readEnd = std::min(m_capacity, m_dataLength); }

int Buffer::byteAt(std::uint64_t offset) {
    if (offset >= m_readEnd) return overrun();
    return m_data[offset];
}

void Buffer::writeLong48(std::int64_t value) {
    // High byte first: 0x010203040506 goes out as 1, 2, 3, 4, 5, 6. The top 16 bits of the value
    // are not written.
    writeBytes(value >> 40, value >> 32, value >> 24, value >> 16, value >> 8, value);
}

void Buffer::writeBytesTerminated(const void* bytes, std::uint64_t count) {
    // The limit is tested first, so that count + 1 cannot wrap to 0. Without room for the bytes
    // and the terminator, nothing is written.
    if (count >= MaxPosition || !canWrite(count + 1)) {
        m_overrun = true;
        return;
    }
    if (count != 0) std::memcpy(m_data + m_position, bytes, count);
    m_position += count;
    m_data[m_position++] = 0;
}

void Buffer::appendBytes(const void* bytes, std::uint64_t count) {
    // Unlike writeBytesTerminated, this writes what fits: with room for 3 of 5 bytes it copies 3
    // and marks the overrun. The comparison keeps the subtraction from wrapping when the position
    // is past the end.
    const std::uint64_t room = m_position < m_capacity ? m_capacity - m_position : 0;
    const std::uint64_t copied = std::min(room, count);
    if (copied != 0) std::memcpy(m_data + m_position, bytes, copied);
    m_position += copied;
    if (copied < count) m_overrun = true;
}

void ConsumeBytes(Buffer& in, Buffer& out, std::uint64_t count) {
    assert(&in != &out);
    if (count == 0) return;
    if (count >= Buffer::MaxPosition || !in.canRead(count)) {
        in.m_overrun = true;
        return;
    }
    // Room in out is claimed before anything is taken, so in keeps its position when out has none.
    std::uint8_t* const into = out.claimBytes(count);
    if (into == nullptr) return;
    std::memcpy(into, in.takeBytes(count), count);
}

int Buffer::readOpcode(IsaacRandom& cipher) {
    if (!canRead(1)) return overrun();
    const std::uint64_t start = m_position;
    // Each opcode byte uses up one cipher word, so both ends must draw in step. The check above
    // comes first, so an empty buffer draws none.
    const int first = static_cast<int>((m_data[m_position++] - cipher.Next()) & 0xFF);
    if (first < 128) return first;
    if (!canRead(1)) {
        // The stream has moved on by one word; after an overrun the
        // connection is dropped, so it is never used again.
        m_position = start;
        return overrun();
    }
    const int second = static_cast<int>((m_data[m_position++] - cipher.Next()) & 0xFF);
    // A first byte of 128 or more carries the high part: 130 then 5 gives 2 << 8 | 5 = 517.
    return (first - 128) << 8 | second;
}

// Writes the length, high byte first, into the width bytes just before a body that ends at the
// current position. With length 300, width 2 and position 310, offsets 8 and 9 get 1 and 44. The
// position does not move.
void Buffer::patchLength(int length, std::uint64_t width) {
    const auto body = static_cast<std::uint64_t>(length);
    if (length < 0 || m_position > m_capacity || m_position < body + width) {
        m_overrun = true;
        return;
    }
    std::uint8_t* at = m_data + (m_position - body - width);
    for (std::uint64_t i = 0; i < width; ++i) {
        at[i] = static_cast<std::uint8_t>(body >> (8 * (width - 1 - i)));
    }
}

}  // namespace mrth::tarnwick
