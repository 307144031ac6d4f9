/*
 * Fetches the world list by polling, decodes it and keeps it sorted. Repeated calls of load carry
 * one request from creation through start to an answer; a good body goes through decodeBody into
 * m_entries and is sorted, while a failure puts a new request behind a retry wait. The readers and
 * both sorts share m_entries, so a position or a first/next walk holds only until the next sort or
 * reload. The column sort keeps its order and directions as state; the key sort takes its own per
 * call and lasts until the next column sort.
 */
#include "tarnwick/morvith3/login/WorldList.h"

#include <utility>

#include "core/LogManager.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {
namespace {

// Turns a column into a number, so that compareByColumns can treat them alike. A members world
// counts 1 and another 0; the id column is served by the default case.
std::int32_t ColumnValue(const WorldEntry& world, std::int32_t column, bool ascending) {
    switch (column) {
        case WorldList::PlayersColumn:
            // Offline worlds after every reported count, both ways.
            return ascending && world.playerCount == WorldEntry::Offline
                       ? WorldEntry::OfflineAscending
                       : world.playerCount;
        case WorldList::PositionColumn:
            return world.listPosition;
        case WorldList::TypeColumn:
            return world.isMembers() ? 1 : 0;
        default:
            return world.id;
    }
}

}  // namespace

WorldList::WorldList() : m_timeoutSeconds(HttpRequest::DefaultTimeoutSeconds) {}

WorldList::~WorldList() = default;

bool WorldList::load(const std::string& address) {
    // The first poll only creates the request; a later one starts it. A finished load leaves
    // m_request null, so calling again downloads afresh.
    if (!m_request) {
        m_request = std::make_unique<HttpRequest>();
        return false;
    }
    switch (m_request->CurrentState()) {
        case HttpRequest::Idle:
            if (!m_retryWait.mayTry(static_cast<std::int64_t>(GetMonotonicTimeMs()))) return false;
            m_retryPending = false;
            m_request->m_timeoutSeconds = m_timeoutSeconds;
            m_request->m_maxBodyBytes = HttpBodyLimits::WorldListBytes;
            m_request->Get(address);
            return false;
        case HttpRequest::Done: {
            const bool answered = m_request->m_httpCode >= 200 && m_request->m_httpCode <= 299;
            // The body is decoded only after a 2xx answer, and before the reset below frees it
            // together with its request.
            if (answered && applyBody(m_request->m_body)) {
                m_request.reset();
                m_retryWait.succeed();
                return true;
            }
            // A redirect not followed, or a body that is no world list.
            noteFailedDownload(answered ? "its " + std::to_string(m_request->m_body.size()) +
                                              " bytes are not a world list"
                                        : m_request->FailureReason());
            return false;
        }
        case HttpRequest::Failed:
            noteFailedDownload(m_request->FailureReason());
            return false;
        default:
            return false;
    }
}

// Needs a non-null m_request. Its address is read first because the request is replaced at the
// end; the replacement keeps isLoading true through the wait.
void WorldList::noteFailedDownload(const std::string& why) {
    const std::string address = HttpRequest::AddressForLog(m_request->m_url);
    const std::int64_t now = static_cast<std::int64_t>(GetMonotonicTimeMs());
    const std::int64_t retryAt = m_retryWait.fail(now);
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "world list from %s: %s; asking again in %lld ms", address.c_str(),
                               why.c_str(), static_cast<long long>(retryAt - now));
    m_request = std::make_unique<HttpRequest>();
    m_retryPending = true;
}

// Only the transfer is awaited; its body enters the list when load is polled afterwards.
void WorldList::waitForDownload() const {
    if (m_request && m_request->m_task.valid()) m_request->m_task.wait();
}

bool WorldList::decodeBody(std::span<const std::uint8_t> body,
                           std::vector<std::unique_ptr<WorldEntry>>& entries) {
    // The reads only look at the bytes; the buffer never writes through
    // its view.
    Buffer buffer(const_cast<std::uint8_t*>(body.data()), body.size(), Buffer::BorrowedBytes{});
    (void)buffer.readInt();
    const std::int32_t count = buffer.readUnsignedShort();
    if (buffer.hasOverrun()) return false;
    // Every record takes at least 11 bytes: refuse a count the body cannot
    // hold before making room for it.
    constexpr std::uint64_t SmallestRecord = 2 + 4 + 1 + 1 + 1 + 2;
    // Three worlds need at least 33 more bytes, so 32 are refused here. Longer strings can still
    // run past the end, which the check inside the loop catches.
    if (static_cast<std::uint64_t>(count) * SmallestRecord > buffer.remaining()) return false;
    // Records collect here and move to the caller only at the end, so a failure halfway changes
    // nothing outside.
    std::vector<std::unique_ptr<WorldEntry>> decoded;
    decoded.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto world = std::make_unique<WorldEntry>();
        world->id = buffer.readUnsignedShort();
        world->flags = buffer.readInt();
        world->address = buffer.readString();
        world->activity = buffer.readString();
        world->location = buffer.readUnsignedByte();
        world->playerCount = buffer.readShort();
        // Keeps the place in the body, which sorting would lose; the position column sorts by it.
        world->listPosition = i;
        if (buffer.hasOverrun()) return false;
        decoded.push_back(std::move(world));
    }
    entries = std::move(decoded);
    return true;
}

// Success destroys the previous entries, so pointers got from first, next, findById or entry must
// not be kept across it.
bool WorldList::applyBody(std::span<const std::uint8_t> body) {
    if (!decodeBody(body, m_entries)) return false;
    sortByColumns();
    return true;
}

const WorldEntry* WorldList::first() {
    m_cursor = 0;
    return next();
}

const WorldEntry* WorldList::next() {
    // At the end the cursor stays put, so further calls keep returning null while the list is no
    // longer than before.
    if (m_cursor < 0 || m_cursor >= worldCount()) return nullptr;
    return m_entries[static_cast<std::size_t>(m_cursor++)].get();
}

const WorldEntry* WorldList::findById(std::int32_t id) const {
    for (const auto& world : m_entries)
        if (world->id == id) return world.get();
    return nullptr;
}

const WorldEntry* WorldList::entry(std::int32_t index) const {
    if (index < 0 || index >= worldCount()) return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

void WorldList::setPrimarySortColumn(std::int32_t column, std::int32_t ascending) {
    // m_sortColumns holds 0 to 3 once each. An unknown column would match none of them, and the
    // loop below would write a fifth slot.
    if (column < 0 || column >= ColumnCount) return;
    // The other columns stay on as tie-breakers in their old order and directions: choosing 2
    // descending turns 0,1,2,3 with 1,1,1,1 into 2,0,1,3 with 0,1,1,1.
    std::array<std::int32_t, ColumnCount> columns{column, 0, 0, 0};
    std::array<std::int32_t, ColumnCount> directions{ascending, 0, 0, 0};
    std::size_t out = 1;
    for (std::size_t i = 0; i < ColumnCount; ++i) {
        if (m_sortColumns[i] == column) continue;
        columns[out] = m_sortColumns[i];
        directions[out] = m_sortAscending[i];
        ++out;
    }
    m_sortColumns = columns;
    m_sortAscending = directions;
    sortByColumns();
}

// The first differing column decides. Each decoded world has its own listPosition, so two worlds
// of the list never compare equal, and the unstable sort below still gives one fixed order.
std::int32_t WorldList::compareByColumns(const WorldEntry& a, const WorldEntry& b) const {
    for (std::size_t i = 0; i < ColumnCount; ++i) {
        const bool ascending = m_sortAscending[i] == 1;
        const std::int32_t valueA = ColumnValue(a, m_sortColumns[i], ascending);
        const std::int32_t valueB = ColumnValue(b, m_sortColumns[i], ascending);
        // With 300 against 500 players, ascending gives -1 and descending 1.
        if (valueA != valueB) return (valueA < valueB) == ascending ? -1 : 1;
    }
    return 0;
}

void WorldList::sortByColumns() {
    if (!m_entries.empty()) quickSortByColumns(0, worldCount() - 1);
}

void WorldList::quickSortByColumns(std::int32_t lo, std::int32_t hi) {
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        // The middle entry becomes the pivot and must sit at lo: the first upward scan then stops
        // there, so j ends below hi and both parts are shorter than the range.
        std::swap(m_entries[static_cast<std::size_t>(mid)],
                  m_entries[static_cast<std::size_t>(lo)]);
        // The pivot is the entry, not its slot: swaps do not move it.
        const WorldEntry& pivot = *m_entries[static_cast<std::size_t>(lo)];
        // Both start one outside the range because each scan steps before it compares.
        std::int32_t i = lo - 1;
        std::int32_t j = hi + 1;
        for (;;) {
            do --j;
            while (compareByColumns(*m_entries[static_cast<std::size_t>(j)], pivot) > 0);
            do ++i;
            while (compareByColumns(*m_entries[static_cast<std::size_t>(i)], pivot) < 0);
            if (i >= j) break;
            std::swap(m_entries[static_cast<std::size_t>(i)],
                      m_entries[static_cast<std::size_t>(j)]);
        }
        quickSortByColumns(lo, j);
        lo = j + 1;
    }
}

void WorldList::sortByKeys(std::int32_t key1, bool descending1, std::int32_t key2,
                           bool descending2) {
    if (!m_entries.empty())
        quickSortByKeys(0, worldCount() - 1, key1, descending1, key2, descending2);
}

// Sorts lo..hi, both included. Worlds that compare equal may change places, as the swaps do not
// preserve their order.
void WorldList::quickSortByKeys(std::int32_t lo, std::int32_t hi, std::int32_t key1,
                                bool descending1, std::int32_t key2, bool descending2) {
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        std::swap(m_entries[static_cast<std::size_t>(mid)],
                  m_entries[static_cast<std::size_t>(hi)]);
        const WorldEntry& pivot = *m_entries[static_cast<std::size_t>(hi)];
        // Entries lo..store-1 do not come after the pivot, entries store..i-1 do; the pivot itself
        // waits at hi.
        std::int32_t store = lo;
        for (std::int32_t i = lo; i < hi; ++i) {
            if (WorldEntry::compareByKeys(*m_entries[static_cast<std::size_t>(i)], pivot, key1,
                                          descending1, key2, descending2) <= 0) {
                std::swap(m_entries[static_cast<std::size_t>(i)],
                          m_entries[static_cast<std::size_t>(store)]);
                ++store;
            }
        }
        // The pivot lands between the two groups, its final place, so both remaining ranges leave
        // it out and shrink.
        std::swap(m_entries[static_cast<std::size_t>(store)],
                  m_entries[static_cast<std::size_t>(hi)]);
        quickSortByKeys(lo, store - 1, key1, descending1, key2, descending2);
        lo = store + 1;
    }
}

}  // namespace mrth::tarnwick
