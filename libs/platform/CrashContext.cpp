/*
 * Builds the text block appended to a crash report: build line, UTC time line, then the thread
 * list. The time is worked out by plain arithmetic, split into whole days and a second of the day,
 * and the days go through CivilFromDays. The overload without arguments only supplies the current
 * wall clock.
 */
#include "platform/CrashContext.h"

#include <cstdio>

#include "core/ThreadRecord.h"
#include "platform/BuildInfo.h"
#include "platform/os/OsLocalTime.h"
#include "platform/os/OsThread.h"

namespace mrth {
namespace {

constexpr std::size_t MaxListedThreads = 512;

// Civil date of a day count since 1970-01-01 (proleptic Gregorian), without
// the C library's time zone state: this runs inside crash handlers.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 0000-03-01, so years run from March and a leap day comes last. Day 0 of 1970
    // becomes 719468: era 4, day of era 135080, year of era 369, day of year 306, month index 10,
    // hence 1970-01-01.
    days += 719468;
    // Rounds down for negative days too; 146097 is the number of days in 400 years.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // March to July span 153 days, as do August to December, so this line maps days to months
    // without a table.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string CrashContextText(std::int64_t unixSeconds) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "Build: %d.%d %s, branch %s, commit %s\n",
                  static_cast<int>(ClientVersionMajor()), static_cast<int>(ClientVersionMinor()),
                  BuildKind(), BuildBranch(), BuildCommitHash());
    text += line;

    // Rounds down, so secondOfDay stays within 0..86399: -1 gives day -1 and second 86399, which
    // is 1969-12-31 23:59:59.
    const std::int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
    const std::int64_t secondOfDay = unixSeconds - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    std::snprintf(
        line, sizeof line, "Time: %04lld-%02u-%02u %02u:%02u:%02u UTC\n",
        static_cast<long long>(year), month, day, static_cast<unsigned>(secondOfDay / 3600),
        static_cast<unsigned>(secondOfDay / 60 % 60), static_cast<unsigned>(secondOfDay % 60));
    text += line;

    std::uint64_t ids[MaxListedThreads];
    const std::size_t count = os::ListProcessThreads(ids, MaxListedThreads);
    std::snprintf(line, sizeof line, "Threads: %zu\n", count);
    text += line;
    for (std::size_t i = 0; i < count; ++i) {
        char name[MaxThreadNameChars + 1];
        // The name registered in the program wins over the system's, and a thread with neither is
        // still listed.
        if (!FindThreadName(ids[i], name, sizeof name) &&
            !os::ThreadOsName(ids[i], name, sizeof name)) {
            std::snprintf(name, sizeof name, "(null)");
        }
        std::snprintf(line, sizeof line, "  %llu %s\n", static_cast<unsigned long long>(ids[i]),
                      name);
        text += line;
    }
    return text;
}

std::string CrashContextText() {
    return CrashContextText(os::WallClockSeconds());
}

}  // namespace mrth
