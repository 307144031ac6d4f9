#pragma once
// The network half of the cache worker: a named worker task that takes the
// worker's message jobs, fetches indexes and groups over the TCP group stream
// or HTTP, checks and unpacks them, and posts replies back through the task
// scheduler to the worker's reply handler.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/WorkerTask.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class DornWorkerTask : public mrth::WorkerTask<Buffer> {
public:
    using ReplyHandler = std::function<void(const std::shared_ptr<Buffer>&)>;

    DornWorkerTask();
    ~DornWorkerTask() override;

    // The worker's reply handler; replies reach it on the thread that drains
    // the scheduler's queue. Set before the task is started.
    void setReplyHandler(ReplyHandler handler);

protected:
    void ProcessJob(const JobPtr& job) override;
    void OnCompletion(const JobPtr& reply) override;

private:
    void handleJob(Buffer& job);

    ReplyHandler m_replyHandler;
};

}  // namespace mrth::tarnwick
