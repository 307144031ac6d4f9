// Lengths files and bit strings through the chat text codec, under ASan and
// UBSan: a table is built or refused, and texts decode or are refused,
// without reading or writing outside a buffer. A text that decodes encodes
// back to bits that decode to the same text.
//
// Input: a big-endian 16-bit count L, L code lengths, then encoded texts.
#include <cstdint>
#include <cstring>
#include <string>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

using mrth::tarnwick::Buffer;
using mrth::tarnwick::HuffmanCodec;

namespace {

constexpr std::size_t MaxLengths = 512;

Buffer Copy(const std::uint8_t* data, std::size_t size) {
    Buffer buffer(size);
    if (size != 0) std::memcpy(buffer.data(), data, size);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t count = static_cast<std::size_t>(data[0] << 8 | data[1]);
    if (count > MaxLengths || count > size - 2) return 0;
    Buffer lengths = Copy(data + 2, count);
    HuffmanCodec codec(lengths);
    // Exactly as large as the bits, so ASan sees any read past them.
    Buffer bits = Copy(data + 2 + count, size - 2 - count);
    std::string text;
    std::string again;
    while (bits.remaining() != 0) {
        const std::uint64_t before = bits.position();
        if (!codec.decode(bits, text)) {
            if (bits.position() != before || !text.empty()) __builtin_trap();
            break;
        }
        if (bits.position() <= before) __builtin_trap();
        Buffer encoded(2 + text.size() * 4 + 8);
        const std::uint64_t written = codec.encode(encoded, text);
        if (written != encoded.position()) __builtin_trap();
        encoded.setDataLength(written);
        encoded.setPosition(0);
        if (!codec.decode(encoded, again) || again != text) __builtin_trap();
    }
    return 0;
}
