#pragma once
// A named worker task with jobs of type Job: a long-running thread that
// handles the jobs posted to it in posting order and, when its tick interval
// says so, runs a periodic update. Replies go back through the task
// scheduler's queue to OnCompletion on the thread that drains it.
//
// Before each job is handled it is rewound with TaskJobTraits<Job>::Rewind
// (a message buffer goes back to position 0). Each job type specialises the
// traits next to its own definition, for example:
//
//   template <> struct mrth::TaskJobTraits<mrth::tarnwick::Buffer> {
//       static void Rewind(mrth::tarnwick::Buffer& job) { job.setPosition(0); }
//   };

#include <memory>
#include <utility>

#include "core/WorkerTaskBase.h"

namespace mrth {

template <class Job>
struct TaskJobTraits;  // static void Rewind(Job& job);

template <class Job>
class WorkerTask : public WorkerTaskBase {
public:
    using JobPtr = std::shared_ptr<Job>;
    using WorkerTaskBase::WorkerTaskBase;

    // Appends the job to the task's list and wakes the task; any thread.
    // A null job is ignored. Jobs posted after a stop stay until the task
    // is destroyed.
    void Post(JobPtr job) {
        if (job) PostErased(std::move(job));
    }

    // Queues (this task, reply) on the scheduler; TaskScheduler::
    // DrainPostedJobs hands it to OnCompletion. The task must be held by a
    // shared pointer.
    void PostToScheduler(JobPtr reply) { PostErasedToScheduler(std::move(reply)); }

protected:
    // Handles one job on the task's thread; the job is rewound first.
    virtual void ProcessJob(const JobPtr& job) { static_cast<void>(job); }
    // A reply posted with PostToScheduler, on the thread that drains it.
    virtual void OnCompletion(const JobPtr& reply) { static_cast<void>(reply); }

private:
    void DispatchJob(std::shared_ptr<void> job) final {
        JobPtr typed = std::static_pointer_cast<Job>(std::move(job));
        TaskJobTraits<Job>::Rewind(*typed);
        ProcessJob(typed);
    }
    void DispatchCompletion(std::shared_ptr<void> reply) final {
        OnCompletion(std::static_pointer_cast<Job>(std::move(reply)));
    }
};

}  // namespace mrth
