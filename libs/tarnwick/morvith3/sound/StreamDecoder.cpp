/*
 * Wraps each chunk of bytes in one job buffer, a kind byte followed by the data, and hands it to a
 * worker object that either has its own scheduler task or handles the job inside the posting call.
 * Replies wait in the scheduler under the worker's pointer until DrainReplies or the destructor
 * drains them.
 */
#include "tarnwick/morvith3/sound/StreamDecoder.h"

#include <algorithm>
#include <utility>

#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/sound/JobBufferPool.h"
#include "tarnwick/morvith3/sound/VorbisWorkerTask.h"

namespace mrth::tarnwick {

StreamDecoder::StreamDecoder(Worker worker)
    : m_worker(std::make_shared<VorbisWorkerTask>(*this)), m_onCaller(worker == Worker::CallerThread) {
    // Caller mode counts as running without a task, so PostJob accepts its jobs.
    m_running = m_onCaller || TaskScheduler::Instance().StartTask(WorkerName, m_worker);
}

StreamDecoder::~StreamDecoder() {
    // Nothing reaches a voice or this decoder from here on.
    m_worker->SetCallback({});
    m_worker->Stop();
    TaskScheduler& scheduler = TaskScheduler::Instance();
    // Caller mode registered no task, so there is none to remove.
    if (m_running && !m_onCaller) static_cast<void>(scheduler.RemoveTask(m_worker->Id()));
    // Comes after the callback is cleared, so replies still queued reach nobody.
    static_cast<void>(scheduler.DrainPostedJobs(m_worker.get()));
}

void StreamDecoder::Start(const std::uint8_t* bytes, std::uint64_t offset, std::uint64_t length) {
    PostJob(VorbisWorkerTask::StartJob, bytes, offset, length);
}

void StreamDecoder::Continue(const std::uint8_t* bytes, std::uint64_t offset,
                             std::uint64_t length) {
    PostJob(VorbisWorkerTask::ContinueJob, bytes, offset, length);
}

void StreamDecoder::PostJob(std::uint8_t kind, const std::uint8_t* bytes, std::uint64_t offset,
                            std::uint64_t length) {
    if (bytes == nullptr || length == 0 || !m_running) return;
    std::shared_ptr<Buffer> job = JobBufferPool::TakeJob(length + 1);
    job->writeByte(kind);
    // The kind byte has taken one byte of the capacity, hence the limit of capacity - 1.
    job->appendBytes(bytes + offset, std::min(length, job->capacity() - 1));
    if (m_onCaller) {
        m_worker->RunNow(job);
    } else {
        m_worker->Post(std::move(job));
    }
}

void StreamDecoder::SetCallback(Callback callback) {
    m_worker->SetCallback(std::move(callback));
}

std::size_t StreamDecoder::DrainReplies() {
    return TaskScheduler::Instance().DrainPostedJobs(m_worker.get());
}

}  // namespace mrth::tarnwick
