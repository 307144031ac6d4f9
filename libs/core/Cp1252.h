#pragma once
// Code page 1252, the game's one-byte text, and its conversions to and from
// UTF-8, which files, the web and the platform use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

// The Unicode code point of a CP1252 byte; 0 for the five undefined bytes.
std::uint16_t Cp1252ToCodePoint(std::uint8_t byte);

// The CP1252 byte of a UTF-16 unit; '?' for anything the code page lacks.
std::uint8_t UnicodeToCp1252(std::uint16_t unit);

// Converts CP1252 bytes to UTF-8, replacing destination. Zero bytes and the
// undefined bytes produce nothing. Returns length.
std::size_t Cp1252ToUtf8(const char* bytes, std::size_t length, std::string& destination);
std::size_t Cp1252ToUtf8(std::string_view cp1252, std::string& destination);

// Appends one code point as UTF-8 (one to three bytes). Returns the bytes
// written: 0 for code point 0 and for code points above 0xFFFF (dropped).
std::size_t AppendUtf8(std::string& out, std::uint32_t codePoint);

// Converts UTF-8 to CP1252 with the lenient reader (see Utf8DecodeAt),
// replacing destination. A sequence cut off by the end gives a zero byte.
// Returns the number of characters produced.
std::size_t Utf8ToCp1252(std::string_view utf8, std::string& destination);

}  // namespace mrth
