#include "platform/os/OsErrorText.h"

#include <string.h>

namespace mrth::os {

bool ErrorNumberText(int number, std::string& out) {
    out.clear();
    char buffer[512];
    // GNU strerror_r: the text may be a static string rather than buffer.
    const char* text = ::strerror_r(number, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0') return false;
    static constexpr char Unknown[] = "Unknown error";
    if (::strncmp(text, Unknown, sizeof Unknown - 1) == 0) return false;
    out = text;
    return true;
}

}  // namespace mrth::os
