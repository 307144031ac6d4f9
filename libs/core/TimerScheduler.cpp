/*
 * Keeps timers in a table keyed by id and runs the due ones on each tick. Add gives every entry a
 * fresh serial, also when it replaces one under the same id. RunDue first lists the due (id,
 * serial) pairs, then looks each up again before and after its callback, so it notices what
 * callbacks did to the table.
 */
#include "core/TimerScheduler.h"

#include "core/Clock.h"

namespace mrth {
namespace {

std::uint64_t NowMilliseconds() {
    return NowNanoseconds() / 1'000'000;
}

}  // namespace

std::uint64_t TimerScheduler::Add(Callback callback, std::uint64_t intervalMs, std::uint64_t id) {
    if (id == AutomaticId) id = m_nextId++;
    Timer timer;
    timer.dueMs = NowMilliseconds() + intervalMs;
    timer.intervalMs = intervalMs;
    timer.serial = m_nextSerial++;
    timer.callback = std::make_shared<const Callback>(std::move(callback));
    m_timers.insert_or_assign(id, std::move(timer));
    return id;
}

bool TimerScheduler::Remove(std::uint64_t id) {
    return m_timers.erase(id) != 0;
}

void TimerScheduler::RunDue() {
    const std::uint64_t now = NowMilliseconds();
    // Walk a snapshot: callbacks may change the table under us.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> snapshot;
    // The member is left empty during the walk and gets the storage back at the end, so later
    // ticks reuse the capacity.
    snapshot.swap(m_snapshot);
    snapshot.clear();
    for (const auto& [id, timer] : m_timers) {
        if (now >= timer.dueMs) snapshot.emplace_back(id, timer.serial);
    }
    for (const auto& [id, serial] : snapshot) {
        auto found = m_timers.find(id);
        if (found == m_timers.end() || found->second.serial != serial) continue;
        const std::shared_ptr<const Callback> callback = found->second.callback;
        if (!*callback) {
            m_timers.erase(found);
            continue;
        }
        ++m_runs;
        const bool keep = (*callback)();
        // The callback may have removed or replaced its own timer.
        found = m_timers.find(id);
        if (found == m_timers.end() || found->second.serial != serial) continue;
        if (keep) {
            // Counted from this tick, so missed periods are not made up: due at 1000 with interval
            // 100 but run at 1250, it is next due at 1350.
            found->second.dueMs = now + found->second.intervalMs;
        } else {
            m_timers.erase(found);
        }
    }
    snapshot.swap(m_snapshot);
}

}  // namespace mrth
