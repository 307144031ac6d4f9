/*
 * Converts between UTF-8 bytes and code points. Utf8DecodeAt works on an index and accepts nearly
 * anything, while Utf8Decode works on a cursor and reports failure through its return value.
 * Utf8Encode is the writing side and also produces the five- and six-byte forms, which Utf8Decode
 * skips without giving their value.
 */
#include "core/Utf8.h"

namespace mrth {
namespace {

bool IsContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::uint32_t Utf8DecodeAt(const char* data, std::size_t end, std::size_t& position) {
    if (data == nullptr || position >= end) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const std::uint8_t lead = bytes[position];
    std::size_t length = 1;
    std::uint32_t value = lead & 0x7F;
    // The three-bit test must come first, since such a lead also passes the two-bit test. Leads
    // from 0xF0 up land here too and are read as three bytes.
    if ((lead & 0xE0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xC0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    }
    if (end - position < length) {
        position += 1;
        return 0;
    }
    // For E2 82 AC the value goes from 2 to 0x82 and then to 0x20AC.
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (bytes[position + i] & 0x3F);
    position += length;
    return value;
}

bool Utf8Decode(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& codePoint) {
    // Set before the end test, so every path without a decoded value leaves 0xFFFF. Skipped long
    // forms leave it too, so only the return value tells failure.
    codePoint = 0xFFFF;
    if (cursor >= end) return false;
    const std::size_t available = static_cast<std::size_t>(end - cursor);
    const std::uint8_t lead = cursor[0];
    const auto fail = [&] {
        cursor += 1;
        codePoint = 0xFFFF;
        return false;
    };
    if (lead < 0x80) {
        codePoint = lead;
        cursor += 1;
        return true;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        if (available < 2 || !IsContinuation(cursor[1])) return fail();
        const std::uint32_t value = (lead & 0x1Fu) << 6 | (cursor[1] & 0x3Fu);
        // Rejects overlong forms: C0 80 would give 0, which fits in one byte. The cursor then
        // moves past C0 only, and 80 fails by itself on the next call.
        if (value < 0x80) return fail();
        codePoint = value;
        cursor += 2;
        return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !IsContinuation(cursor[1]) || !IsContinuation(cursor[2])) {
            return fail();
        }
        const std::uint32_t value =
            (lead & 0x0Fu) << 12 | (cursor[1] & 0x3Fu) << 6 | (cursor[2] & 0x3Fu);
        if (value < 0x800) return fail();
        codePoint = value;
        cursor += 3;
        return true;
    }
    if (lead >= 0xF0 && lead <= 0xF7) {
        if (available < 4 || !IsContinuation(cursor[1]) || !IsContinuation(cursor[2])) {
            return fail();
        }
        const std::uint32_t value = (lead & 0x07u) << 18 | (cursor[1] & 0x3Fu) << 12 |
                                    (cursor[2] & 0x3Fu) << 6 | (cursor[3] & 0x3Fu);
        if (value < 0x10000 || value > 0x10FFFF) return fail();
        codePoint = value;
        cursor += 4;
        return true;
    }
    if (lead >= 0xF8 && lead <= 0xFB) {
        if (available < 5) return fail();
        cursor += 5;
        return true;
    }
    if (lead >= 0xFC && lead <= 0xFD) {
        if (available < 6) return fail();
        cursor += 6;
        return true;
    }
    // Reached by a stray continuation byte (0x80 to 0xBF) and by 0xFE and 0xFF.
    return fail();
}

bool Utf8Encode(std::uint32_t codePoint, std::uint8_t*& cursor) {
    if (codePoint >= 0x80000000u) {
        *cursor++ = 0x01;
        return false;
    }
    if (codePoint < 0x80) {
        *cursor++ = static_cast<std::uint8_t>(codePoint);
        return true;
    }
    int continuation = 0;
    std::uint8_t leadMark = 0;
    // Each continuation byte carries 6 bits and the lead holds what is left above them. 0x20AC
    // takes two: the lead is 0xE0 | 2 = E2, then come 82 and AC.
    if (codePoint < 0x800) {
        continuation = 1;
        leadMark = 0xC0;
    } else if (codePoint <= 0xFFFF) {
        continuation = 2;
        leadMark = 0xE0;
    } else if (codePoint <= 0x1FFFFF) {
        continuation = 3;
        leadMark = 0xF0;
    } else if (codePoint <= 0x3FFFFFF) {
        continuation = 4;
        leadMark = 0xF8;
    } else {
        continuation = 5;
        leadMark = 0xFC;
    }
    *cursor++ = static_cast<std::uint8_t>(leadMark | (codePoint >> (6 * continuation)));
    for (int i = continuation - 1; i >= 0; --i) {
        *cursor++ = static_cast<std::uint8_t>(0x80 | ((codePoint >> (6 * i)) & 0x3F));
    }
    return true;
}

}  // namespace mrth
