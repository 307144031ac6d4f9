/*
 * Converts names to base-37 integers and back. encode drops what cannot be represented, so
 * decoding its result gives the canonical spelling, on which the display and login forms are
 * built. "Bob_" becomes 2, 89, 3295, 121915, then 3295 once the trailing '_' is divided out, and
 * decodes to "bob".
 */
#include "core/NameCodec.h"

namespace mrth {
namespace {

constexpr char Alphabet[] = "_abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::int64_t ElevenDigits = 177917621779460413LL;  // 37^11

bool IsValid(std::int64_t name) {
    // The upper bound also limits decode to twelve digits, the size of its buffer. Multiples of 37
    // end in '_', which encode never leaves.
    return name >= 1 && name <= NameCodec::MaxName && name % 37 != 0;
}

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::int64_t NameCodec::encode(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        value *= 37;
        if (c >= 'A' && c <= 'Z') {
            value += c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            value += c - 'a' + 1;
        } else if (c >= '0' && c <= '9') {
            value += c - '0' + 27;
        }
        // From 37^11 on the value has twelve digits, and another multiplication could overflow 64
        // bits. Leading '_' keep it at 0 and so do not count.
        if (value >= ElevenDigits) break;
    }
    while (value != 0 && value % 37 == 0) value /= 37;
    return value;
}

std::string NameCodec::decode(std::int64_t name) {
    if (!IsValid(name)) return {};
    char digits[12];
    int count = 0;
    while (name != 0) {
        // Digits come out least significant first, so the text is built from the end of the
        // buffer.
        digits[count++] = Alphabet[name % 37];
        name /= 37;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(count));
    while (count > 0) text += digits[--count];
    return text;
}

std::string NameCodec::toDisplayName(std::int64_t name) {
    const std::string plain = decode(name);
    std::string display;
    // Room for the worst case, as each '_' grows from one byte to two.
    display.reserve(plain.size() * 2);
    bool upper = true;
    for (const char c : plain) {
        if (c == '_') {
            display += "\xC2\xA0";
            upper = true;
        } else {
            display += upper ? UpperCase(c) : c;
            // A digit uses up the capital too: "1bob" stays "1bob".
            upper = false;
        }
    }
    return display;
}

std::string NameCodec::displayFormOf(std::string_view text) {
    return toDisplayName(encode(text));
}

std::string NameCodec::canonicalLoginName(std::string_view loginName) {
    return decode(encode(loginName));
}

}  // namespace mrth
