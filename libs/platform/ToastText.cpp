/*
 * Rebuilds a text code point by code point, putting U+FFFF in place of whatever cannot be decoded
 * or shown, so one bad sequence does not cost the rest of the text.
 */
#include "platform/ToastText.h"

#include <cstdint>

#include "core/Utf8.h"

namespace mrth {
namespace {

constexpr std::uint32_t Replacement = 0xFFFF;

bool IsSurrogate(std::uint32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

}  // namespace

std::string ToToastText(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    const auto* cursor = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* const end = cursor + utf8.size();
    while (cursor < end) {
        std::uint32_t codePoint = Replacement;
        // Nothing else in the loop moves cursor, so its end depends on Utf8Decode advancing it, on
        // a failure too. U+1F600 is above U+FFFF and comes out as the bytes EF BF BF.
        if (!Utf8Decode(cursor, end, codePoint) || codePoint > 0xFFFF || IsSurrogate(codePoint)) {
            codePoint = Replacement;
        }
        std::uint8_t encoded[6];
        std::uint8_t* out = encoded;
        Utf8Encode(codePoint, out);
        text.append(reinterpret_cast<const char*>(encoded),
                    static_cast<std::size_t>(out - encoded));
    }
    return text;
}

}  // namespace mrth
