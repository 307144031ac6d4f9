/*
 * Reads the wall clock and turns a moment in seconds into text. The formatters first convert the
 * moment to calendar fields, local or UTC, and then let strftime write them into a buffer sized by
 * the caller's limit. A failed conversion or a text that does not fit gives an empty string.
 */
#include "platform/os/OsLocalTime.h"

#include <locale.h>
#include <time.h>

#include <vector>

namespace mrth::os {

std::int64_t WallClockSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

namespace {

std::string formatCalendarTime(const tm& calendar, const char* format, std::size_t maxChars) {
    // One more for strftime's terminator: with maxChars 10 a ten-character date just fits, while
    // eleven characters make strftime return 0 and the result empty.
    std::vector<char> text(maxChars + 1);
    const std::size_t length = ::strftime(text.data(), text.size(), format, &calendar);
    return std::string(text.data(), length);
}

}  // namespace

std::string FormatLocalTime(std::int64_t seconds, const char* format, std::size_t maxChars) {
    // localtime_r need not read TZ again; tzset makes a changed zone count.
    ::tzset();
    const time_t moment = static_cast<time_t>(seconds);
    tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return {};
    return formatCalendarTime(local, format, maxChars);
}

std::string FormatLocalTimeInCLocale(std::int64_t seconds, const char* format,
                                     std::size_t maxChars) {
    // Made once and kept: a locale object is immutable and safe to share.
    static const locale_t s_cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // The static is set once, so a failed creation makes each later call return empty too.
    if (s_cLocale == static_cast<locale_t>(0)) return {};
    ::tzset();
    const time_t moment = static_cast<time_t>(seconds);
    tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return {};
    std::vector<char> text(maxChars + 1);
    const std::size_t length = ::strftime_l(text.data(), text.size(), format, &local, s_cLocale);
    return std::string(text.data(), length);
}

std::string FormatUtcTime(std::int64_t seconds, const char* format, std::size_t maxChars) {
    const time_t moment = static_cast<time_t>(seconds);
    tm utc{};
    if (::gmtime_r(&moment, &utc) == nullptr) return {};
    return formatCalendarTime(utc, format, maxChars);
}

}  // namespace mrth::os
