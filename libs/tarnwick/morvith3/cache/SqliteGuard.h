#pragma once
// Bounds on what a statement may cost. A database file is outside input: a
// view or a trigger in it runs whatever query it holds, for ever if it
// likes, inside the step that reads or writes the table it stands for. So
// every connection of the program gets a progress handler that SQLite calls
// every few virtual-machine steps, and a statement stops (SQLITE_INTERRUPT)
// once the bound of the thread running it has passed its deadline, spent its
// budget or been cancelled, or the process has been asked to quit.
//
// A bound belongs to the thread that makes it, for as long as it stands
// (it is a scope): a connection shared by threads (SQLite's serialised mode)
// stops each statement by the bound of the thread that steps it. Bounds
// nest; each one a statement runs under counts.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace mrth::tarnwick {

// How often SQLite asks the handler, in virtual-machine steps: a short
// statement (one keyed row read or written) never reaches it, and a long
// one is asked every few microseconds.
inline constexpr int SqliteProgressSteps = 1000;

// Why a statement under a bound was stopped.
enum class SqliteStop { None, Cancelled, Deadline, Budget };

// Installs the handler on a connection just opened, before its first
// statement. cancel, when not null, stops every statement of the connection
// once raised; it must outlive the connection.
void guardSqliteConnection(sqlite3* db, const std::atomic<bool>* cancel = nullptr);

class SqliteBound {
public:
    // The statements this thread runs while the bound stands stop once
    // milliseconds have passed (on GetMonotonicTimeMs), once cancel (when
    // not null) is raised, or, with a budget (not 0), once the handler has
    // been asked that many times. The time counts from the handler's first
    // call under the bound, a few microseconds into its first long
    // statement: the many short statements, which never reach the handler,
    // read no clock.
    explicit SqliteBound(std::uint64_t milliseconds, const std::atomic<bool>* cancel = nullptr,
                         std::uint32_t budget = 0);
    ~SqliteBound();
    SqliteBound(const SqliteBound&) = delete;
    SqliteBound& operator=(const SqliteBound&) = delete;

    // Why a statement was stopped under this bound (by it or by one around
    // it); None while none was.
    [[nodiscard]] SqliteStop stopped() const { return m_stopped; }

    // Called by the handler on the stepping thread: whether its statement
    // stops now; cancelled says the connection's flag or the process's quit
    // request stops it anyway.
    static bool StopsCurrentStatement(bool cancelled);

private:
    SqliteStop check(std::uint64_t now);

    SqliteBound* m_outer = nullptr;
    const std::atomic<bool>* m_cancel = nullptr;
    std::uint64_t m_milliseconds = 0;
    std::uint64_t m_deadline = 0;  // 0: not yet asked
    std::uint32_t m_budget = 0;    // 0: none
    std::uint32_t m_asked = 0;
    SqliteStop m_stopped = SqliteStop::None;
};

}  // namespace mrth::tarnwick
