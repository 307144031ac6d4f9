#pragma once
// The one task scheduler: starts named worker tasks on their own threads,
// lists the running tasks by thread id, keeps the task factories by name,
// collects tasks whose threads have ended (dropped at the next start) and
// queues the replies tasks post, in posting order, until a consumer drains
// them to the tasks' OnCompletion on its own thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mrth {

class WorkerTaskBase;

class TaskScheduler {
public:
    using Factory = std::function<std::shared_ptr<WorkerTaskBase>()>;

    // Made on first use; lives to the end of the process, since task threads
    // still hand themselves in while the process exits.
    static TaskScheduler& Instance();

    TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Names the task, starts its thread (SCHED_FIFO for a time-critical task
    // when permitted) and lists it by thread id, replacing an entry with the
    // same id. False, with the task neither run nor listed, when the thread
    // could not be started or the task was started before.
    [[nodiscard]] bool StartTask(std::string name, const std::shared_ptr<WorkerTaskBase>& task);

    // Takes a task off the list (its owner does this after Stop). False when
    // no task has that id.
    bool RemoveTask(std::uint64_t id);
    std::shared_ptr<WorkerTaskBase> FindTask(std::uint64_t id) const;
    std::size_t TaskCount() const;

    // Finds or adds the registry entry for name and installs factory.
    bool RegisterFactory(const std::string& name, Factory factory);
    bool HasFactory(const std::string& name) const;

    // Appends (task, reply); any thread.
    void Post(std::shared_ptr<WorkerTaskBase> task, std::shared_ptr<void> reply);
    // Hands the queued replies, in posting order, to their tasks'
    // OnCompletion on the calling thread: all of them, or only those of
    // onlyTask when it is given. Returns how many were handed over.
    std::size_t DrainPostedJobs(const WorkerTaskBase* onlyTask = nullptr);
    std::size_t PostedCount() const;

    // Tasks whose threads have ended since the last start.
    std::size_t FinishedCount() const;

private:
    friend class WorkerTaskBase;
    void TaskFinished(std::shared_ptr<WorkerTaskBase> task);
    void PruneFinished();

    struct Listed {
        std::uint64_t id;
        std::shared_ptr<WorkerTaskBase> task;
    };
    struct Posted {
        std::shared_ptr<WorkerTaskBase> task;
        std::shared_ptr<void> reply;
    };

    mutable std::mutex m_factoryMutex;
    std::vector<std::pair<std::string, Factory>> m_factories;  // sorted by name
    mutable std::mutex m_taskMutex;
    std::vector<Listed> m_tasks;  // sorted by id
    mutable std::mutex m_finishedMutex;
    std::vector<std::shared_ptr<WorkerTaskBase>> m_finished;
    mutable std::mutex m_postedMutex;
    std::deque<Posted> m_posted;
};

}  // namespace mrth
