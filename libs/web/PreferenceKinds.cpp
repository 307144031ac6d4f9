/*
 * Gives each kind of setting its rules for turning text into a value and back. convert reads the
 * text and returns false to refuse it, formatValue writes the form that convert reads, and the
 * ranged kinds add clamp and validate. The numeric kinds, bool included, share ParseLeadingInt,
 * except the float ones, which use strtof.
 */
#include "web/PreferenceKinds.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/Base64.h"
#include "core/Base64Codec.h"

namespace mrth::tarnwick {

namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%f" writes six decimals, so 0.5 starts as "0.500000" before trimming, and anything smaller than
// half a millionth is written as zero.
std::string FormatFloat(float value) {
    std::string text = MakeFormatted("%f", static_cast<double>(value));
    const int length = TrimTrailingZeros(text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

// Stops at the first character that is not a digit: " -42px" gives -42.
std::int32_t ParseLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    // Takes one sign only; in "+-5" the second one ends the number and the result is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate the magnitude with room to saturate.
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping after each digit keeps the 64-bit product from overflowing, however long the
        // text is.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), Limit);
    }
    // Limit is one above the largest positive value, so its negative is exactly the smallest:
    // "-99999999999" gives -2147483648, and without the sign 2147483647.
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, Limit - 1));
}

bool BoolPreference::getRange(bool& min, bool& max) const {
    min = false;
    max = true;
    return true;
}

std::string BoolPreference::formatValue(const bool& value) const {
    return value ? "1" : "0";
}

bool BoolPreference::convert(std::string_view text, bool& out) const {
    // The word must match in lower case: "TRUE" has no digits, reads as 0 and gives false, as does
    // "2".
    out = text == "true" || ParseLeadingInt(text) == 1;
    return true;
}

std::string IntPreference::formatValue(const std::int32_t& value) const {
    return IntToString(value);
}

bool IntPreference::convert(std::string_view text, std::int32_t& out) const {
    out = ParseLeadingInt(text);
    return true;
}

bool RangedIntPreference::validate(const std::int32_t& candidate) const {
    return candidate >= m_min && candidate <= m_max;
}

bool RangedIntPreference::getRange(std::int32_t& min, std::int32_t& max) const {
    min = m_min;
    max = m_max;
    return true;
}

std::int32_t RangedIntPreference::clamp(const std::int32_t& value) const {
    // std::clamp requires m_min <= m_max; the constructor does not check it.
    return std::clamp(value, m_min, m_max);
}

void RangedIntPreference::appendRange(std::string& text, std::uint32_t colour) const {
    appendRangeText(text, colour, m_min, m_max);
}

bool ChoicePreference::getRange(std::int32_t& min, std::int32_t& max) const {
    min = 0;
    max = MaxChoice;
    return true;
}

bool ChoicePreference::convert(std::string_view text, std::int32_t& out) const {
    out = ParseLeadingInt(text);
    // out is already overwritten when this refuses, so callers must look at the result. Text
    // without digits reads as 0 and is accepted as choice 0.
    return out >= 0 && out <= MaxChoice;
}

bool WindowModePreference::getRange(std::int32_t& min, std::int32_t& max) const {
    min = 1;
    max = 2;
    return true;
}

bool WindowModePreference::convert(std::string_view text, std::int32_t& out) const {
    out = ParseLeadingInt(text);
    // Here text without digits is refused, because 0 is not a mode.
    return out == 1 || out == 2;
}

std::string FloatPreference::formatValue(const float& value) const {
    return FormatFloat(value);
}

bool FloatPreference::convert(std::string_view text, float& out) const {
    // strtof needs a terminating zero, which a string_view does not promise.
    const std::string terminated(text);
    // strtof also accepts "nan" and "inf", so a plain float item can receive them.
    out = std::strtof(terminated.c_str(), nullptr);
    return true;
}

bool RangedFloatPreference::validate(const float& candidate) const {
    // Both comparisons are false for a NaN, which is how it gets refused.
    return candidate >= m_min && candidate <= m_max;
}

bool RangedFloatPreference::getRange(float& min, float& max) const {
    min = m_min;
    max = m_max;
    return true;
}

float RangedFloatPreference::clamp(const float& value) const {
    // A NaN stays NaN and validate refuses it.
    if (value < m_min) return m_min;
    if (value > m_max) return m_max;
    return value;
}

void RangedFloatPreference::appendRange(std::string& text, std::uint32_t colour) const {
    appendRangeText(text, colour, m_min, m_max);
}

std::string StringPreference::formatValue(const std::string& value) const {
    return value;
}

bool StringPreference::convert(std::string_view text, std::string& out) const {
    // Copied unchanged, white space included.
    out.assign(text);
    return true;
}

std::string BlobPreference::formatValue(const std::vector<std::uint8_t>& value) const {
    const Base64Codec& codec = Base64Codec::Instance();
    std::string text;
    codec.Encode(text, value.data(), value.size(), codec.StandardAlphabet());
    return text;
}

bool BlobPreference::convert(std::string_view text, std::vector<std::uint8_t>& out) const {
    // The result of the decoder is passed on, so text that does not decode is refused.
    return Base64::DecodeBytes(Base64Codec::Instance(), out, text.data(),
                               text.data() + text.size());
}

}  // namespace mrth::tarnwick
