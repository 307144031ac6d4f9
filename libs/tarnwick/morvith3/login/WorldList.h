#pragma once
// The client's copy of the game-world list the web service publishes:
// downloaded over HTTP, decoded into one WorldEntry per world, kept in the
// world-select screen's column order, and sorted by key for the scripts.
//
// Logic thread only. The transfer runs on the worker pool inside the
// request; a poll only reads its state.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/login/WorldEntry.h"
#include "web/RetryWait.h"

namespace mrth::tarnwick {

class HttpRequest;

class WorldList {
public:
    // Columns of the world-select sort.
    enum Column : std::int32_t {
        IdColumn = 0,
        PlayersColumn = 1,
        PositionColumn = 2,
        TypeColumn = 3
    };
    static constexpr std::int32_t ColumnCount = 4;

    // After a failed download the next may start this much later, the wait
    // doubling with each failure in a row up to the longest: whoever waits
    // for the list polls every tick, and a failing service must not get a
    // download per tick.
    static constexpr std::int64_t FirstRetryMilliseconds = 5000;
    static constexpr std::int64_t LongestRetryMilliseconds = 120000;

    WorldList();
    ~WorldList();
    WorldList(const WorldList&) = delete;
    WorldList& operator=(const WorldList&) = delete;

    // One poll of the download from address: true on the poll that decoded
    // a list. A failed or unreadable download is dropped, and a poll once
    // its retry wait is over starts it again.
    bool load(const std::string& address);
    // From the first poll until a list has been decoded.
    bool isLoading() const { return m_request != nullptr; }
    // A download failed and the next waits out its retry wait.
    bool retryPending() const { return m_retryPending; }
    // The next poll starts a download now, not after the wait (a click).
    void retryNow() { m_retryWait.endWait(); }
    // Waits for a running download to end (tests and tools).
    void waitForDownload() const;
    // Seconds a transfer may take before it counts as failed.
    void setTimeoutSeconds(std::int32_t seconds) { m_timeoutSeconds = seconds; }

    // Decodes a whole body into entries in list order; false (entries
    // untouched) when the body is shorter than its count and strings say.
    static bool decodeBody(std::span<const std::uint8_t> body,
                           std::vector<std::unique_ptr<WorldEntry>>& entries);
    // Replaces the list by a decoded body and sorts it by the columns; false
    // keeps the old list.
    bool applyBody(std::span<const std::uint8_t> body);

    const WorldEntry* first();
    const WorldEntry* next();
    const WorldEntry* findById(std::int32_t id) const;
    // The entry at a position of the current order; null outside 0..count-1.
    const WorldEntry* entry(std::int32_t index) const;
    std::int32_t worldCount() const { return static_cast<std::int32_t>(m_entries.size()); }

    // Makes column (0..3) the first sort column with that direction (1
    // ascending, 0 descending) and re-sorts; other columns are ignored.
    void setPrimarySortColumn(std::int32_t column, std::int32_t ascending);
    void sortByColumns();
    void sortByKeys(std::int32_t key1, bool descending1, std::int32_t key2, bool descending2);

    const std::array<std::int32_t, ColumnCount>& sortColumns() const { return m_sortColumns; }
    const std::array<std::int32_t, ColumnCount>& sortAscending() const { return m_sortAscending; }

    // The column order of two worlds: negative when a comes first.
    std::int32_t compareByColumns(const WorldEntry& a, const WorldEntry& b) const;

private:
    // Drops the failed request for an idle one and starts the retry wait,
    // saying why and when the next try is in one log line.
    void noteFailedDownload(const std::string& why);
    void quickSortByColumns(std::int32_t lo, std::int32_t hi);
    void quickSortByKeys(std::int32_t lo, std::int32_t hi, std::int32_t key1, bool descending1,
                         std::int32_t key2, bool descending2);

    std::unique_ptr<HttpRequest> m_request;
    std::vector<std::unique_ptr<WorldEntry>> m_entries;
    std::int32_t m_cursor = 0;
    std::array<std::int32_t, ColumnCount> m_sortColumns{0, 1, 2, 3};
    std::array<std::int32_t, ColumnCount> m_sortAscending{1, 1, 1, 1};
    std::int32_t m_timeoutSeconds;
    RetryWait m_retryWait{FirstRetryMilliseconds, LongestRetryMilliseconds};
    bool m_retryPending = false;
};

}  // namespace mrth::tarnwick
