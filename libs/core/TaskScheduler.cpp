/*
 * Runs worker tasks on their own threads and carries their replies back to a consumer. StartTask
 * first drops ended tasks, then starts the thread and lists the task under its thread id until
 * RemoveTask takes it off. An ended task is held through TaskFinished until the next prune.
 * Replies go from Post through the queue to DrainPostedJobs, which dispatches them on its caller's
 * thread. Factories, listed, finished and posted entries each have their own mutex.
 */
#include "core/TaskScheduler.h"

#include <algorithm>

#include "core/Thread.h"
#include "core/WorkerTaskBase.h"

namespace mrth {
namespace {

// A starting capacity, not a limit: the vectors grow past it.
constexpr std::size_t ReservedEntries = 16;

}  // namespace

TaskScheduler& TaskScheduler::Instance() {
    // Concurrent first calls wait for one construction, and a static pointer has no destructor to
    // run at exit.
    static TaskScheduler* const s_scheduler = new TaskScheduler;
    return *s_scheduler;
}

TaskScheduler::TaskScheduler() {
    m_factories.reserve(ReservedEntries);
    m_tasks.reserve(ReservedEntries);
    m_finished.reserve(ReservedEntries);
}

bool TaskScheduler::StartTask(std::string name, const std::shared_ptr<WorkerTaskBase>& task) {
    if (!task) return false;
    PruneFinished();
    {
        // Held across the whole start, so a second call for the same task waits and then finds
        // m_thread set.
        std::lock_guard threadLock(task->m_threadMutex);
        if (task->m_thread || task->IsStarted()) return false;
        task->m_name = name;
        // Reset before the start: a short body may end before Start returns, and a later reset
        // would wipe out its finished mark.
        task->m_finished.store(false, std::memory_order_release);
        task->m_scheduler = this;
        auto thread = std::make_shared<Thread>();
        // The body's copy of the task keeps it alive until the thread ends.
        if (!thread->Start(std::move(name), [task] { task->ThreadMain(task); })) return false;
        // Start returns only after the new thread has recorded its id, so the id is valid here.
        task->m_id.store(thread->Id(), std::memory_order_release);
        task->m_thread = std::move(thread);
    }
    const std::uint64_t id = task->Id();
    std::lock_guard lock(m_taskMutex);
    const auto at =
        std::lower_bound(m_tasks.begin(), m_tasks.end(), id,
                         [](const Listed& entry, std::uint64_t value) { return entry.id < value; });
    // The OS may reuse the id of an ended thread whose task is still listed; the new task then
    // takes over that entry.
    if (at != m_tasks.end() && at->id == id) {
        at->task = task;
    } else {
        m_tasks.insert(at, Listed{id, task});
    }
    return true;
}

bool TaskScheduler::RemoveTask(std::uint64_t id) {
    std::shared_ptr<WorkerTaskBase> removed;
    {
        std::lock_guard lock(m_taskMutex);
        const auto at = std::lower_bound(
            m_tasks.begin(), m_tasks.end(), id,
            [](const Listed& entry, std::uint64_t value) { return entry.id < value; });
        if (at == m_tasks.end() || at->id != id) return false;
        // Moved out first, so the erase under the lock destroys only an empty pointer.
        removed = std::move(at->task);
        m_tasks.erase(at);
    }
    // The task may go with this reference: outside the lock.
    return true;
}

std::shared_ptr<WorkerTaskBase> TaskScheduler::FindTask(std::uint64_t id) const {
    std::lock_guard lock(m_taskMutex);
    const auto at =
        std::lower_bound(m_tasks.begin(), m_tasks.end(), id,
                         [](const Listed& entry, std::uint64_t value) { return entry.id < value; });
    return at != m_tasks.end() && at->id == id ? at->task : nullptr;
}

std::size_t TaskScheduler::TaskCount() const {
    std::lock_guard lock(m_taskMutex);
    return m_tasks.size();
}

bool TaskScheduler::RegisterFactory(const std::string& name, Factory factory) {
    std::lock_guard lock(m_factoryMutex);
    const auto at = std::lower_bound(m_factories.begin(), m_factories.end(), name,
                                     [](const std::pair<std::string, Factory>& entry,
                                        const std::string& value) { return entry.first < value; });
    if (at != m_factories.end() && at->first == name) {
        at->second = std::move(factory);
    } else {
        // Inserting at the lower bound keeps the names sorted: "b" goes between "a" and "c".
        m_factories.emplace(at, name, std::move(factory));
    }
    return true;
}

bool TaskScheduler::HasFactory(const std::string& name) const {
    std::lock_guard lock(m_factoryMutex);
    return std::any_of(m_factories.begin(), m_factories.end(),
                       [&name](const auto& entry) { return entry.first == name; });
}

void TaskScheduler::Post(std::shared_ptr<WorkerTaskBase> task, std::shared_ptr<void> reply) {
    std::lock_guard lock(m_postedMutex);
    m_posted.push_back(Posted{std::move(task), std::move(reply)});
}

std::size_t TaskScheduler::DrainPostedJobs(const WorkerTaskBase* onlyTask) {
    {
        // Polled every millisecond by the audio mixer: an empty queue costs
        // no allocation (a deque allocates when it is made).
        std::lock_guard lock(m_postedMutex);
        if (m_posted.empty()) return 0;
    }
    std::deque<Posted> taken;
    {
        std::lock_guard lock(m_postedMutex);
        if (onlyTask == nullptr) {
            // Replies posted during dispatch land in the emptied queue and wait for the next
            // drain.
            taken.swap(m_posted);
        } else {
            // Both halves keep posting order: from A1, B1, A2 with onlyTask A, taken gets A1, A2
            // and kept gets B1.
            std::deque<Posted> kept;
            for (Posted& posted : m_posted) {
                (posted.task.get() == onlyTask ? taken : kept).push_back(std::move(posted));
            }
            m_posted.swap(kept);
        }
    }
    // Outside the lock: a handler may post again.
    for (Posted& posted : taken) posted.task->DispatchCompletion(std::move(posted.reply));
    return taken.size();
}

// Replies already taken by a running drain are not counted.
std::size_t TaskScheduler::PostedCount() const {
    std::lock_guard lock(m_postedMutex);
    return m_posted.size();
}

void TaskScheduler::TaskFinished(std::shared_ptr<WorkerTaskBase> task) {
    std::lock_guard lock(m_finishedMutex);
    // Must precede the push, which moves task away and leaves it null.
    task->m_finished.store(true, std::memory_order_release);
    m_finished.push_back(std::move(task));
}

void TaskScheduler::PruneFinished() {
    std::vector<std::shared_ptr<WorkerTaskBase>> ended;
    {
        std::lock_guard lock(m_finishedMutex);
        ended.swap(m_finished);
        // The swap left m_finished without capacity; reserving here spares ending threads the
        // first allocations.
        m_finished.reserve(ReservedEntries);
    }
    // Released outside the lock: a task destroyed here joins its ended thread.
}

std::size_t TaskScheduler::FinishedCount() const {
    std::lock_guard lock(m_finishedMutex);
    return m_finished.size();
}

}  // namespace mrth
