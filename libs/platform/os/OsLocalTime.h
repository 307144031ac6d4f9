#pragma once
// Calendar time of the host, for texts such as file names. Never used to
// measure intervals: that is the monotonic clock's job (core/Clock.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace mrth::os {

// Whole seconds since the epoch (CLOCK_REALTIME).
std::int64_t WallClockSeconds();

// The local time of a moment (seconds since the epoch, in the zone TZ names)
// formatted by strftime into at most maxChars characters; empty when the
// moment cannot be converted or the text does not fit.
std::string FormatLocalTime(std::int64_t seconds, const char* format, std::size_t maxChars);
// The same under the "C" locale whatever the process locale is, so that
// month and day names are always English.
std::string FormatLocalTimeInCLocale(std::int64_t seconds, const char* format,
                                     std::size_t maxChars);
// The same in UTC.
std::string FormatUtcTime(std::int64_t seconds, const char* format, std::size_t maxChars);

}  // namespace mrth::os
