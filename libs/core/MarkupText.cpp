/*
 * Strips tags in one pass, copying the text between them in whole runs, and builds colour tags.
 */
#include "core/MarkupText.h"

#include <cstdio>

#include "core/Cp1252.h"
#include "core/Utf8.h"

namespace mrth {

std::string StripMarkup(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    constexpr std::size_t NoTag = std::string_view::npos;
    std::size_t copyFrom = 0;
    std::size_t tagStart = NoTag;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::size_t at = position;
        const std::uint32_t codePoint = Utf8DecodeAt(utf8.data(), utf8.size(), position);
        // Clamped before narrowing: U+1003C would otherwise be cut to 0x3C and read as '<'.
        const auto unit = static_cast<std::uint16_t>(codePoint > 0xFFFF ? 0xFFFF : codePoint);
        const std::uint8_t c = UnicodeToCp1252(unit);
        if (c == '<') {
            out.append(utf8, copyFrom, at - copyFrom);
            // Copying resumes at the '<' itself, so an unclosed one survives when another follows:
            // "a<b<br>c" gives "a<b", a line feed and "c".
            copyFrom = at;
            tagStart = at;
        } else if (c == '>' && tagStart != NoTag) {
            const std::string_view name = utf8.substr(tagStart + 1, at - (tagStart + 1));
            if (name == "lt") {
                out += '<';
            } else if (name == "gt") {
                out += '>';
            } else if (name == "br") {
                out += '\n';
            }
            tagStart = NoTag;
            copyFrom = position;
        }
    }
    out.append(utf8, copyFrom, utf8.size() - copyFrom);
    return out;
}

std::string ColourTag(std::uint32_t rgb) {
    char text[24];
    // The longest result, "<col=ffffffff>", is 14 characters plus the terminator, so it is never
    // truncated and length is exact.
    const int length = std::snprintf(text, sizeof text, "<col=%x>", static_cast<unsigned>(rgb));
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace mrth
