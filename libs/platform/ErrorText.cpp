#include "platform/ErrorText.h"

#include "core/StringUtils.h"
#include "platform/os/OsErrorText.h"

namespace mrth {
namespace {

// Codes from here up name status values of another system's kernel; errno
// values never reach them.
constexpr std::uint32_t FirstStatusCode = 0xC0000000u;
constexpr std::uint32_t PrefixedCodesBelow = 256;

}  // namespace

std::string FormatWindowsError(std::uint32_t code) {
    std::string text;
    if (code < FirstStatusCode) {
        (void)os::ErrorNumberText(static_cast<int>(code), text);
        // One trailing line break, as a message table would end its text.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    if (code >= PrefixedCodesBelow) return text;
    std::string result = MakeFormatted("Error (%u)", code);
    if (!text.empty()) {
        result += ' ';
        result += text;
    }
    return result;
}

std::string FormatCrtError(std::int32_t number) {
    std::string text;
    if (os::ErrorNumberText(number, text)) return text;
    return MakeFormatted("Error (%d)", number);
}

}  // namespace mrth
