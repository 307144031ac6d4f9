/*
 * Formats a moment as local date and time that can go into a file name.
 */
#include "platform/TimestampText.h"

#include <algorithm>

#include "platform/os/OsLocalTime.h"

namespace mrth {
namespace {

constexpr std::size_t MaxTimestampChars = 29;

}  // namespace

std::string GetTimestampText() {
    return FormatTimestampText(os::WallClockSeconds());
}

std::string FormatTimestampText(std::int64_t secondsSinceEpoch) {
    // ':' cannot appear in file names everywhere.
    std::string text = os::FormatLocalTime(secondsSinceEpoch, "%F_%T", MaxTimestampChars);
    // 2024-05-01_13:45:09 becomes 2024-05-01_13-45-09; the dashes in the date are already there.
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}

}  // namespace mrth
