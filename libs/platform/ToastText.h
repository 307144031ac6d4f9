#pragma once
// Text for the notification service.

#include <string>
#include <string_view>

namespace mrth {

// Keeps what the service can show: every invalid UTF-8 sequence, surrogate
// code point and character above U+FFFF becomes U+FFFF. The result is
// always valid UTF-8, which the bus insists on.
std::string ToToastText(std::string_view utf8);

}  // namespace mrth
