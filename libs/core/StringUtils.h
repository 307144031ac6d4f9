#pragma once
// Small string operations shared across the program.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth {

// Same byte length and equal bytes after folding A-Z only.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Cuts at every ',' and keeps empty pieces; always at least one piece.
std::vector<std::string> SplitAtCommas(std::string_view text);

// In a zero-terminated buffer holding a '.', overwrites trailing '0's and
// then the '.' with zero bytes, stopping at any other character. Returns the
// new length ("1.500" -> 3, "10.0" -> 2; "100" unchanged).
int TrimTrailingZeros(char* buffer, int length);

std::string IntToString(std::int32_t value);

// Empties text and appends the formatted text.
void AssignFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AssignFormatV(std::string& text, const char* format, std::va_list args);

// A new string, reserved to the format's length + 1 before formatting.
std::string MakeFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into text's existing storage, growing it only when the result does
// not fit; for buffers reused on every call.
void FormatToString(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatToStringV(std::string& text, const char* format, std::va_list args);

// Appends a text given as pointer and length; stored where a formatter is expected.
struct TextViewFormatter {
    void operator()(std::string& out, const char* text, std::size_t length) const;
};

}  // namespace mrth
