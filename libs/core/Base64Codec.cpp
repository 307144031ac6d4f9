/*
 * Encodes bytes as base64 text and builds the table used to decode it. The constructor fills that
 * table from both alphabets, and one instance, made on first request, serves the whole process.
 * Encoding changes only the caller's string, so threads can share the codec while each has its own
 * output.
 */
#include "core/Base64Codec.h"

#include <mutex>

namespace mrth {

Base64Codec::Base64Codec()
    : m_standard("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
      m_second("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-") {
    // Characters in neither alphabet keep -1. The 62 shared ones are written twice with the same
    // value.
    for (auto& value : m_decode) value = -1;
    for (int i = 0; i < 64; ++i) {
        m_decode[static_cast<unsigned char>(m_standard[i])] = i;
        m_decode[static_cast<unsigned char>(m_second[i])] = i;
    }
}

const Base64Codec& Base64Codec::Instance() {
    // Made once and kept for the whole run: callers may still encode from
    // static destructors.
    static std::once_flag once;
    static const Base64Codec* codec = nullptr;
    std::call_once(once, [] { codec = new Base64Codec(); });
    return *codec;
}

void Base64Codec::Encode(std::string& out, const void* bytes, std::size_t length,
                         const char* alphabet) const {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    out.reserve(out.size() + (length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, so the top shift needs no mask. "Man" is 0x4D616E, giving 19,
        // 22, 5, 46: "TWFu".
        const std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16 |
                                    static_cast<std::uint32_t>(in[i + 1]) << 8 | in[i + 2];
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    const std::size_t left = length - i;
    if (left == 1) {
        // The missing low bits are zero: 0xFF gives 63 and 48, "/w==".
        const std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16;
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += "==";
    } else if (left == 2) {
        const std::uint32_t group =
            static_cast<std::uint32_t>(in[i]) << 16 | static_cast<std::uint32_t>(in[i + 1]) << 8;
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += '=';
    }
}

}  // namespace mrth
