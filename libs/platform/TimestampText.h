#pragma once
// Local date and time as text for file names: "YYYY-MM-DD_HH-MM-SS".

#include <cstdint>
#include <string>

namespace mrth {

// The current local time.
std::string GetTimestampText();

// The local time of a moment given in seconds since the epoch.
std::string FormatTimestampText(std::int64_t secondsSinceEpoch);

}  // namespace mrth
