/*
 * Compares, splits, trims and formats short texts. The variadic functions only open and close the
 * argument list; the work is done by the two functions that take a va_list. One of these measures
 * the result first and then writes it, while the other tries the string's present capacity first
 * and formats again only if that was too small.
 */
#include "core/StringUtils.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace mrth {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Adding 32 maps 'A' (65) to 'a' (97). Bytes outside A-Z, including those from 128 up,
        // must match exactly.
        const auto fx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        const auto fy = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (fx != fy) return false;
    }
    return true;
}

std::vector<std::string> SplitAtCommas(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            // The rest after the last comma is a piece even when empty: "a,,b" gives "a", "", "b",
            // and "a," gives "a", "".
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

int TrimTrailingZeros(char* buffer, int length) {
    if (buffer == nullptr || length <= 0 || std::strchr(buffer, '.') == nullptr) return length;
    while (length > 0) {
        char& last = buffer[length - 1];
        if (last == '0') {
            last = '\0';
            --length;
        } else if (last == '.') {
            last = '\0';
            --length;
            // Stopping at the point protects the integer part: "10.0" loses '0' and '.', but keeps
            // the zero of "10".
            break;
        } else {
            break;
        }
    }
    return length;
}

std::string IntToString(std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters and a terminator, so it fits.
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof(buffer), "%d", value);
    return std::string(buffer, static_cast<std::size_t>(n));
}

void AssignFormatV(std::string& text, const char* format, std::va_list args) {
    text.clear();
    std::va_list copy;
    va_copy(copy, args);
    // The first pass only measures, on a copy, because the second pass needs args unread. An error
    // or an empty result leaves text empty.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    text.resize(static_cast<std::size_t>(needed));
    // The extra byte is the string's own terminator slot, which receives the closing zero.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
}

void AssignFormat(std::string& text, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    AssignFormatV(text, format, args);
    va_end(args);
}

std::string MakeFormatted(const char* format, ...) {
    std::string text;
    // The formatter tries the existing capacity first, so this reserve often saves a second pass.
    text.reserve(std::strlen(format) + 1);
    std::va_list args;
    va_start(args, format);
    FormatToStringV(text, format, args);
    va_end(args);
    return text;
}

void FormatToStringV(std::string& text, const char* format, std::va_list args) {
    // Format into the storage the string already has; grow only on overflow.
    const std::size_t capacity = text.capacity();
    // Overwrites the old contents, so no argument may point into text.
    text.resize(capacity);
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(text.data(), capacity + 1, format, copy);
    va_end(copy);
    // A result exactly as long as the capacity takes the path below and is formatted again, with
    // the same text.
    if (n >= 0 && static_cast<std::size_t>(n) < capacity) {
        text.resize(static_cast<std::size_t>(n));
        return;
    }
    if (n >= 0) {
        text.resize(static_cast<std::size_t>(n));
        va_copy(copy, args);
        n = std::vsnprintf(text.data(), text.size() + 1, format, copy);
        va_end(copy);
        text.resize(n >= 0 ? static_cast<std::size_t>(n) : 0);
        return;
    }
    // A formatter that reports overflow as -1: grow by doubling.
    for (std::size_t size = 7; size < 1'000'000; size *= 2) {
        text.resize(size);
        va_copy(copy, args);
        n = std::vsnprintf(text.data(), size + 1, format, copy);
        va_end(copy);
        if (n >= 0) {
            text.resize(static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size);
            return;
        }
    }
}

void FormatToString(std::string& text, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    FormatToStringV(text, format, args);
    va_end(args);
}

void TextViewFormatter::operator()(std::string& out, const char* text, std::size_t length) const {
    out.append(text, length);
}

}  // namespace mrth
