/*
 * Decides, from inside SQLite's progress callback, whether the statement being stepped has to
 * stop. Each SqliteBound links itself into a chain kept per thread, and the callback asks that
 * chain from the innermost bound outwards. The links are raw pointers to scopes, so bounds must
 * end in reverse order of creation, on their own thread.
 */
#include "tarnwick/morvith3/cache/SqliteGuard.h"

#include <limits>

#include "core/MonotonicTime.h"
#include "platform/os/OsSignals.h"

namespace mrth::tarnwick {
namespace {

thread_local SqliteBound* t_innermost = nullptr;

int OnProgress(void* context) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(context);
    const bool cancelled =
        (cancel != nullptr && cancel->load(std::memory_order_acquire)) || os::QuitSignalled();
    return SqliteBound::StopsCurrentStatement(cancelled) ? 1 : 0;
}

}  // namespace

void guardSqliteConnection(sqlite3* db, const std::atomic<bool>* cancel) {
    if (db == nullptr) return;
    // The handler only reads the flag: SQLite keeps the pointer as given.
    sqlite3_progress_handler(db, SqliteProgressSteps, &OnProgress,
                             const_cast<std::atomic<bool>*>(cancel));
}

SqliteBound::SqliteBound(std::uint64_t milliseconds, const std::atomic<bool>* cancel,
                         std::uint32_t budget)
    : m_outer(t_innermost), m_cancel(cancel), m_milliseconds(milliseconds), m_budget(budget) {
    t_innermost = this;
}

SqliteBound::~SqliteBound() {
    t_innermost = m_outer;
}

SqliteStop SqliteBound::check(std::uint64_t now) {
    if (m_cancel != nullptr && m_cancel->load(std::memory_order_acquire))
        return SqliteStop::Cancelled;
    // With a budget of 3, the first three asks pass and the fourth stops the statement.
    if (m_budget != 0 && ++m_asked > m_budget) return SqliteStop::Budget;
    if (m_deadline == 0) {
        // The sum is capped, since a wrapped one would give a deadline already past. At now 5000
        // with 30000 ms the deadline is 35000, and reaching it exactly counts as passed.
        m_deadline = m_milliseconds > std::numeric_limits<std::uint64_t>::max() - now
                         ? std::numeric_limits<std::uint64_t>::max()
                         : now + m_milliseconds;
    }
    if (now >= m_deadline) return SqliteStop::Deadline;
    return SqliteStop::None;
}

bool SqliteBound::StopsCurrentStatement(bool cancelled) {
    SqliteStop stop = cancelled ? SqliteStop::Cancelled : SqliteStop::None;
    SqliteBound* tripped = nullptr;
    if (stop == SqliteStop::None && t_innermost != nullptr) {
        // One clock reading serves the whole chain, and none is taken when cancellation already
        // decides.
        const std::uint64_t now = GetMonotonicTimeMs();
        for (SqliteBound* bound = t_innermost; bound != nullptr; bound = bound->m_outer) {
            stop = bound->check(now);
            if (stop != SqliteStop::None) {
                tripped = bound;
                break;
            }
        }
    }
    if (stop == SqliteStop::None) return false;
    // Every bound inside the one that tripped saw its statement stopped.
    for (SqliteBound* bound = t_innermost; bound != nullptr; bound = bound->m_outer) {
        // The first reason recorded stays. If the middle of three nested bounds trips, it and the
        // inner one are marked and the outer keeps None; on cancellation by the caller tripped is
        // null, so the whole chain is marked.
        if (bound->m_stopped == SqliteStop::None) bound->m_stopped = stop;
        if (bound == tripped) break;
    }
    return true;
}

}  // namespace mrth::tarnwick
