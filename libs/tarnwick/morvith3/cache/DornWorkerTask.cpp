#include "tarnwick/morvith3/cache/DornWorkerTask.h"

#include <utility>

namespace mrth::tarnwick {

DornWorkerTask::DornWorkerTask() = default;

DornWorkerTask::~DornWorkerTask() = default;

void DornWorkerTask::setReplyHandler(ReplyHandler handler) { m_replyHandler = std::move(handler); }

void DornWorkerTask::ProcessJob(const JobPtr& job) { handleJob(*job); }

void DornWorkerTask::OnCompletion(const JobPtr& reply) {
    if (m_replyHandler) m_replyHandler(reply);
}

void DornWorkerTask::handleJob(Buffer& job) { static_cast<void>(job); }

}  // namespace mrth::tarnwick
