#pragma once
// Repeating timers of the game-client object, run once per logic tick: each
// calls its callback every so many milliseconds until the callback answers
// false. Logic thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mrth {

class TimerScheduler {
public:
    using Callback = std::function<bool()>;  // true keeps the timer
    static constexpr std::uint64_t AutomaticId = ~std::uint64_t{0};

    explicit TimerScheduler(std::uint64_t firstAutomaticId = 1) : m_nextId(firstAutomaticId) {}

    // Registers callback to run every intervalMs, first at now + intervalMs.
    // AutomaticId takes the next free automatic id; a timer already under the
    // id is replaced and its callback never runs again. Returns the id.
    std::uint64_t Add(Callback callback, std::uint64_t intervalMs, std::uint64_t id = AutomaticId);

    // False when no timer has the id.
    bool Remove(std::uint64_t id);

    // Runs every due timer once, with the clock read once: a callback that
    // answers false removes its timer, true makes it due again interval ms
    // after this tick. Callbacks may add and remove timers: a timer removed
    // meanwhile does not run, one added (or replaced) runs from the next tick
    // on. A timer with an empty callback cannot run and is removed.
    void RunDue();

    std::size_t Count() const { return m_timers.size(); }
    // Callbacks run so far.
    std::uint64_t Runs() const { return m_runs; }
    void SetNextId(std::uint64_t id) { m_nextId = id; }

private:
    struct Timer {
        std::uint64_t dueMs = 0;
        std::uint64_t intervalMs = 0;
        std::uint64_t serial = 0;  // tells a replaced timer from the one it replaced
        std::shared_ptr<const Callback> callback;  // kept alive while it runs
    };

    std::unordered_map<std::uint64_t, Timer> m_timers;
    std::uint64_t m_nextId;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_runs = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_snapshot;  // (id, serial), reused
};

}  // namespace mrth
