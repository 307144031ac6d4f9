// Buffer decoding: the checked reader beside the same loop with unchecked
// reads (written here) and memcpy of the same bytes, the bandwidth floor;
// readBits on a player-update mix of widths beside the unchecked loop of
// the original algorithm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace {

using mrth::tarnwick::Buffer;

// Times a checked byte and bit reader against hand-written loops that make the same reads without
// checks. MakeStream encodes records through Buffer and Stream keeps the result for the whole run.
// Nothing in the stream marks where a field starts, so both decoding loops must read the fields in
// exactly the order and encoding in which they were written; a change to one of the three has to
// be made in all. The bit benchmarks likewise share their bytes, widths and pass count, and the
// sums only keep the reads from being optimised away.
constexpr std::size_t StreamBytes = 1 << 20;

// Records of typical fields: an opcode byte, a short, an int, an unsigned
// smart, a short text, a byte and an int smart, repeated with random values.
std::vector<std::uint8_t> MakeStream() {
    // The fixed seed gives the same stream on every run, so results can be compared between runs.
    std::mt19937 random(42);
    // The loop checks the size only between records, so the last one may start just below
    // StreamBytes and run over. A record takes fewer than 30 bytes, which the 64 spare ones cover.
    Buffer buffer(StreamBytes + 64);
    std::string text;
    while (buffer.position() < StreamBytes) {
        buffer.writeByte(static_cast<int>(random() % 256));
        buffer.writeShort(static_cast<int>(random() % 65536));
        buffer.writeInt(static_cast<std::int32_t>(random()));
        // About three quarters of the values are below 128 and take one byte; larger ones take two
        // with the top bit set. 300 is written as 0x812C, and the reader sees a first byte of at
        // least 128 and subtracts 0x8000 again.
        const int smart = random() % 4 == 0 ? static_cast<int>(random() % 32768) : static_cast<int>(random() % 128);
        if (smart < 128) buffer.writeByte(smart);
        else buffer.writeShort(smart + 0x8000);
        text.assign(3 + random() % 10, 'a');
        for (char& c : text) c = static_cast<char>('a' + random() % 26);
        if (random() % 8 == 0) text += "\xC3\xA9";  // some text needs conversion
        buffer.writeString(text);
        buffer.writeByte(static_cast<int>(random() % 256));
        // The modulus stops at 32766, since 0x7FFF is the value that readSmartInt turns into -1.
        // The top bit is clear, so the two-byte form is always read here.
        buffer.writeShort(static_cast<int>(random() % 32767));  // short int smart
    }
    // Usually a little over StreamBytes, and always the end of a whole record, which the decoding
    // loops need in order to stop at the right place.
    const auto size = buffer.position();
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + size);
}

const std::vector<std::uint8_t>& Stream() {
    static const std::vector<std::uint8_t> stream = MakeStream();
    return stream;
}

void BM_DecodeChecked(benchmark::State& state) {
    const auto& stream = Stream();
    Buffer buffer(stream.size());
    // Fills the storage directly, so the position is set only by setPosition at the start of each
    // iteration.
    std::memcpy(buffer.data(), stream.data(), stream.size());
    for (auto _ : state) {
        buffer.setPosition(0);
        std::uint64_t sum = 0;
        while (buffer.position() < stream.size()) {
            sum += static_cast<std::uint64_t>(buffer.readUnsignedByte());
            sum += static_cast<std::uint64_t>(buffer.readUnsignedShort());
            // Going through uint32 stops a negative value from being sign-extended into the sum:
            // -1 adds 4294967295.
            sum += static_cast<std::uint32_t>(buffer.readInt());
            sum += static_cast<std::uint64_t>(buffer.readUnsignedSmart());
            sum += buffer.readString().size();
            sum += static_cast<std::uint64_t>(buffer.readUnsignedByte());
            sum += static_cast<std::uint32_t>(buffer.readSmartInt());
            if (buffer.hasOverrun()) break;  // as every caller does per record
        }
        benchmark::DoNotOptimize(sum);
    }
    if (buffer.hasOverrun()) state.SkipWithError("overrun");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeChecked);

// The reference: the same record loop reading through a bare pointer with
// no checks at all, as the buffer did before it checked anything.
class UncheckedReader {
public:
    // Borrows the bytes and does not know their length, so the caller must keep them alive and
    // stop at a record boundary.
    explicit UncheckedReader(const std::uint8_t* data) : m_data(data) {}
    std::size_t position() const { return m_position; }
    int readUnsignedByte() { return m_data[m_position++]; }
    int readUnsignedShort() {
        m_position += 2;
        // Big-endian: the bytes 81 2C give 0x812C.
        return m_data[m_position - 2] << 8 | m_data[m_position - 1];
    }
    std::int32_t readInt() {
        std::uint32_t value;
        // memcpy because the position need not be aligned for an int. The swap then turns the
        // big-endian bytes into a little-endian host's order.
        std::memcpy(&value, m_data + m_position, 4);
        m_position += 4;
        return static_cast<std::int32_t>(__builtin_bswap32(value));
    }
    int readUnsignedSmart() {
        if (m_data[m_position] < 128) return readUnsignedByte();
        return readUnsignedShort() - 0x8000;
    }
    std::int32_t readSmartInt() {
        // Peeks at the first byte without moving. With the top bit set, four bytes are read and
        // that bit is masked off: 80 01 00 00 gives 65536. Otherwise two bytes are read, and
        // 0x7FFF stands for -1.
        if (m_data[m_position] & 0x80) return readInt() & 0x7FFFFFFF;
        const int value = readUnsignedShort();
        return value == 0x7FFF ? -1 : value;
    }
    std::string readString() {
        const auto* start = reinterpret_cast<const char*>(m_data + m_position);
        // The text must end in a zero byte, which is skipped along with it. An empty text
        // therefore still moves the position by one.
        const std::size_t length = std::strlen(start);
        m_position += length + 1;
        std::uint8_t any = 0;
        // ORing the bytes together shows in one test whether any is 0x80 or above. Plain ASCII is
        // the same in UTF-8 and is copied as it is; a single E9 among the letters sends the whole
        // text through the conversion.
        for (std::size_t i = 0; i < length; ++i) any |= static_cast<std::uint8_t>(start[i]);
        if (any < 0x80) return std::string(start, length);
        std::string text;
        mrth::Cp1252ToUtf8(start, length, text);
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_position = 0;
};

void BM_DecodeUnchecked(benchmark::State& state) {
    const auto& stream = Stream();
    for (auto _ : state) {
        // A new reader each iteration starts again at position 0.
        UncheckedReader reader(stream.data());
        std::uint64_t sum = 0;
        while (reader.position() < stream.size()) {
            sum += static_cast<std::uint64_t>(reader.readUnsignedByte());
            sum += static_cast<std::uint64_t>(reader.readUnsignedShort());
            sum += static_cast<std::uint32_t>(reader.readInt());
            sum += static_cast<std::uint64_t>(reader.readUnsignedSmart());
            sum += reader.readString().size();
            sum += static_cast<std::uint64_t>(reader.readUnsignedByte());
            sum += static_cast<std::uint32_t>(reader.readSmartInt());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeUnchecked);

void BM_Memcpy(benchmark::State& state) {
    const auto& stream = Stream();
    std::vector<std::uint8_t> copy(stream.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Memcpy);

// Player-update-like widths: flags, move types, directions, indexes,
// coordinates and the occasional 30-bit packed position.
constexpr int BitWidths[] = {1, 1, 2, 3, 1, 3, 11, 1, 5, 5, 1, 2, 13, 13, 1, 30, 1, 1, 4, 8};
// 524,288 bits. The 20 widths add up to 107 bits, so 4,899 whole passes fit and the last 95 bits
// stay unread.
constexpr std::size_t BitStreamBytes = 64 * 1024;

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::uint64_t BitsPerPass() {
    std::uint64_t bits = 0;
    for (const int width : BitWidths) bits += static_cast<std::uint64_t>(width);
    return bits;
}

void BM_ReadBits(benchmark::State& state) {
    const auto bytes = RandomBytes(BitStreamBytes);
    Buffer buffer(bytes.size());
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    // Rounding down keeps the last pass inside the bytes, which the unchecked loop relies on. As
    // 107 is odd, each width meets all eight bit offsets within eight passes.
    const std::uint64_t passes = (BitStreamBytes * 8) / BitsPerPass();
    for (auto _ : state) {
        buffer.setPosition(0);
        // The bit reads run between this call and endBitAccess, starting from the byte position
        // set just above.
        buffer.beginBitAccess();
        std::uint32_t sum = 0;
        for (std::uint64_t pass = 0; pass < passes; ++pass) {
            for (const int width : BitWidths) sum += buffer.readBits(width);
        }
        buffer.endBitAccess();
        benchmark::DoNotOptimize(sum);
    }
    if (buffer.hasOverrun()) state.SkipWithError("overrun");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * passes * std::size(BitWidths)));
}
BENCHMARK(BM_ReadBits);

// The reference: the original per-byte loop, unchecked.
void BM_ReadBitsUncheckedLoop(benchmark::State& state) {
    const auto bytes = RandomBytes(BitStreamBytes);
    const std::uint8_t* data = bytes.data();
    const std::uint64_t passes = (BitStreamBytes * 8) / BitsPerPass();
    for (auto _ : state) {
        std::uint32_t bitPosition = 0;
        std::uint32_t sum = 0;
        for (std::uint64_t pass = 0; pass < passes; ++pass) {
            // A copy, because the loop below counts n down as it takes bits.
            for (int n : BitWidths) {
                std::uint32_t byte = bitPosition >> 3;
                int free = 8 - static_cast<int>(bitPosition & 7);
                // Moved on before the inner loop changes n, while it still holds the full width.
                bitPosition += static_cast<std::uint32_t>(n);
                std::uint32_t value = 0;
                // Takes the rest of each byte while more bits are wanted than it holds, highest
                // bits first. For 11 bits at bit position 6, it takes 2 bits shifted up by 9, then
                // 8 shifted up by 1, and leaves 1 for the line after the loop.
                for (; n > free; free = 8) {
                    value += (data[byte++] & ((1u << free) - 1)) << (n - free);
                    n -= free;
                }
                // The last bits are the low end of the byte when they use it up; otherwise they
                // sit above unread bits and are shifted down first. As the loop stops at n ==
                // free, no byte beyond the last one needed is touched.
                value += n == free ? data[byte] & ((1u << free) - 1) : (data[byte] >> (free - n)) & ((1u << n) - 1);
                sum += value;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts single reads, 4,899 x 20 = 97,980 per iteration, as BM_ReadBits does.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * passes * std::size(BitWidths)));
}
BENCHMARK(BM_ReadBitsUncheckedLoop);

}  // namespace

BENCHMARK_MAIN();
