#include "core/Base64.h"

#include <cstddef>

namespace mrth::Base64 {

namespace {

// The 6-bit value at index, or -1 (all bits set) past the end or outside the
// alphabet.
std::int32_t ValueAt(const Base64Codec& codec, const char* text, std::size_t length,
                     std::size_t index) {
    return index < length ? codec.DecodeValue(static_cast<unsigned char>(text[index])) : -1;
}

bool DecodeInto(const Base64Codec& codec, std::uint8_t* out, std::size_t outSize, const char* text,
                std::size_t length) {
    std::size_t written = 0;
    // The sum of -1 shifted keeps all its bits set, as the stored texts expect
    // of a missing second character; unsigned arithmetic keeps that defined.
    const auto put = [&](std::uint32_t byte) {
        if (written < outSize) out[written++] = static_cast<std::uint8_t>(byte);
    };
    for (std::size_t i = 0; i < length; i += 4) {
        const std::int32_t c0 = ValueAt(codec, text, length, i);
        if (c0 < 0) return false;
        const auto u1 = static_cast<std::uint32_t>(ValueAt(codec, text, length, i + 1));
        const std::int32_t c2 = ValueAt(codec, text, length, i + 2);
        put(static_cast<std::uint32_t>(c0) << 2 |
            static_cast<std::uint32_t>(static_cast<std::int32_t>(u1) >> 4));
        if (c2 < 0) return true;
        const auto u2 = static_cast<std::uint32_t>(c2);
        put(u2 >> 2 | u1 << 4);
        const std::int32_t c3 = ValueAt(codec, text, length, i + 3);
        if (c3 < 0) return true;
        put(u2 << 6 | static_cast<std::uint32_t>(c3));
    }
    return true;
}

std::size_t TextLength(const char* first, const char* last) {
    return first != nullptr && last > first ? static_cast<std::size_t>(last - first) : 0;
}

}  // namespace

bool Decode(const Base64Codec& codec, std::string& output, const char* first, const char* last) {
    const std::size_t length = TextLength(first, last);
    output.assign(length * 3 / 4, '\0');
    return DecodeInto(codec, reinterpret_cast<std::uint8_t*>(output.data()), output.size(), first,
                      length);
}

bool DecodeBytes(const Base64Codec& codec, std::vector<std::uint8_t>& output, const char* first,
                 const char* last) {
    const std::size_t length = TextLength(first, last);
    output.assign(length * 3 / 4, 0);
    return DecodeInto(codec, output.data(), output.size(), first, length);
}

}  // namespace mrth::Base64
