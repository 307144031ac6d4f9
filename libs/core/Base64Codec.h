#pragma once
// The process-wide base64 codec: the standard alphabet, a second alphabet
// ending "*" and "-", and one decoding table that accepts both.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mrth {

class Base64Codec {
public:
    // The codec, made once by whichever caller asks first (any thread).
    static const Base64Codec& Instance();

    const char* StandardAlphabet() const { return m_standard; }
    const char* SecondAlphabet() const { return m_second; }

    // Appends the base64 of length bytes to out, 4 characters per 3 bytes,
    // most significant bits first; a last group of 1 byte ends in "==", of
    // 2 bytes in "=". Callers pass StandardAlphabet().
    void Encode(std::string& out, const void* bytes, std::size_t length,
                const char* alphabet) const;

    // The 6-bit value of a character: 0-63 for either alphabet ("+" and "*"
    // give 62, "/" and "-" 63), -1 for anything else, "=" and bytes above
    // 0x7F included.
    std::int32_t DecodeValue(unsigned char character) const {
        return character < 128 ? m_decode[character] : -1;
    }

private:
    Base64Codec();

    char m_standard[65];
    char m_second[65];
    std::int32_t m_decode[128];
};

}  // namespace mrth
