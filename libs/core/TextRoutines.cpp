#include "core/TextRoutines.h"

#include <cstdint>

#include "core/StartupTables.h"

namespace mrth {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool TryParseInt(std::int32_t& value, std::string_view text, int base) {
    if (text.empty() || base < 2 || base > 36) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    } else if (text[0] == '+') {
        i = 1;
    }
    // "0x" only right after the optional sign: a "0x" after other digits
    // ("10x5") is not a prefix and fails.
    if (base == 16 && text.size() >= i + 2 && text[i] == '0' && text[i + 1] == 'x') i += 2;
    // Accumulate in 64 bits and check the 32-bit range after every digit:
    // the same refusals as an overflow test, without signed overflow.
    std::int64_t result = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base) return false;
        result = negative ? result * base - digit : result * base + digit;
        if (result > INT32_MAX || result < INT32_MIN) return false;
        anyDigit = true;
    }
    if (!anyDigit) return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

std::string MaskText(std::string_view text) {
    return std::string(text.size(), '*');
}

void ReplaceReservedChars(std::string& text) {
    for (char& c : text) {
        if (ReservedNameChars.find(c) != std::string_view::npos) c = '_';
    }
}

}  // namespace mrth
