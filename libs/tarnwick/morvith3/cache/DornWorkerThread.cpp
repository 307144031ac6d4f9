/*
 * Builds and tears down the cache worker and carries messages between it and its network task.
 * Jobs leave through postJob; replies wait in the scheduler's queue until drainReplies hands them
 * to handleReply, followed by the disk store's results. The configuration message is built at
 * construction and kept until postConfiguration sends it. Teardown has a fixed order: stop the
 * task, drain its replies, remove it, then stop the store.
 */
#include "tarnwick/morvith3/cache/DornWorkerThread.h"

#include <utility>

#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/GroupMemoryCache.h"
#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"

namespace mrth::tarnwick {

DornWorkerThread::DornWorkerThread() = default;

DornWorkerThread::DornWorkerThread(std::string storeName, std::string primaryHost,
                                   std::string httpBase, const GameProfile& profile,
                                   std::vector<std::uint8_t> handshake,
                                   std::vector<ArchiveDescriptor> archives,
                                   std::string alternateHost, DornWorkerSettings settings)
    : m_storeName(std::move(storeName)),
      m_archives(std::move(archives)),
      m_httpConfigured(!httpBase.empty()),
      m_profile(profile),
      m_settings(std::move(settings)) {
    // Reads m_settings because the settings parameter has already been moved from.
    m_masterKey =
        RsaPublicKey::fromDecimal(m_settings.masterKeyExponent, m_settings.masterKeyModulus);
    if (m_settings.startTask) startTask();
    buildConfigMessage(primaryHost, httpBase, alternateHost, handshake);
}

DornWorkerThread::~DornWorkerThread() {
    if (m_task) {
        // Stopping comes before the drain, so that the drain also takes the last replies the task
        // posted.
        m_task->Stop();
        // Replies still queued for the task keep it alive: take them now,
        // while this worker can still read them, and let them go.
        ++m_callDepth;
        TaskScheduler::Instance().DrainPostedJobs(m_task.get());
        --m_callDepth;
        TaskScheduler::Instance().RemoveTask(m_task->Id());
    }
    if (m_store) m_store->stop();
}

void DornWorkerThread::startTask() {
    auto task = std::make_shared<DornWorkerTask>();
    // The handler holds a bare this, so no reply may be delivered after the worker is gone; the
    // destructor's drain sees to that. It is installed before the start because the task's thread
    // runs from then on.
    task->setReplyHandler([this](const std::shared_ptr<Buffer>& reply) {
        if (reply) handleReply(*reply);
    });
    // A task that did not start is not kept: requests then stay Pending.
    if (TaskScheduler::Instance().StartTask(TaskName, task)) m_task = std::move(task);
}

// Writes the fields in the order job 2 lists them. Hosts of 2 and 2 characters, an empty HTTP base
// and 4 handshake bytes take 17 bytes.
void DornWorkerThread::buildConfigMessage(const std::string& primaryHost,
                                          const std::string& httpBase,
                                          const std::string& alternateHost,
                                          const std::vector<std::uint8_t>& handshake) {
    // The handshake's length travels in 16 bits.
    const std::size_t handshakeBytes = std::min<std::size_t>(handshake.size(), 0xFFFF);
    const std::uint64_t size = 1 + primaryHost.size() + 1 + httpBase.size() + 1 +
                               alternateHost.size() + 1 + 1 + 2 + handshakeBytes + 2;
    std::shared_ptr<Buffer> message = allocatePooledBuffer(size);
    message->writeByte(JobConfigure);
    message->writeBytesTerminated(primaryHost.data(), primaryHost.size());
    message->writeBytesTerminated(httpBase.data(), httpBase.size());
    message->writeBytesTerminated(alternateHost.data(), alternateHost.size());
    message->writeByte(m_profile.gameId);
    message->writeShort(static_cast<int>(handshakeBytes));
    message->appendBytes(handshake.data(), handshakeBytes);
    // The number of 32-bit words the server sends after its status byte.
    message->writeShort(0);
    // Marks the written bytes as the content and rewinds, so that the task reads from the job
    // byte.
    message->setDataLength(message->position());
    message->setPosition(0);
    m_configMessage = std::move(message);
}

// Without a task the job is dropped and the caller is not told.
void DornWorkerThread::postJob(std::shared_ptr<Buffer> job) {
    if (m_task) m_task->Post(std::move(job));
}

// The worker passes itself as listener, so the store's results arrive in onStoreFound and
// onStoreMissing on the calling thread.
void DornWorkerThread::drainReplies() {
    if (m_task) TaskScheduler::Instance().DrainPostedJobs(m_task.get());
    if (m_store) m_store->takeResults(*this);
}

void DornWorkerThread::postConfiguration() {
    if (m_configMessage) postJob(m_configMessage);
}

void DornWorkerThread::requestMasterIndex() {
    auto job = allocatePooledBuffer(1);
    job->writeByte(JobMasterIndex);
    postJob(std::move(job));
}

void DornWorkerThread::requestHttpMasterIndex() {
    auto job = allocatePooledBuffer(1);
    job->writeByte(JobHttpMasterIndex);
    postJob(std::move(job));
}

void DornWorkerThread::stopStore() {
    if (m_store) m_store->stop();
}

// An archive outside 0 to 62 reads as NoIndex instead of indexing past the array.
std::int32_t DornWorkerThread::indexState(std::int32_t archive) const {
    return validArchive(archive) ? m_indexState[archive] : NoIndex;
}

std::int32_t DornWorkerThread::lookupsInProgress(std::int32_t priority) const {
    return priority >= 0 && priority < PriorityCount ? m_lookupsPerPriority[priority] : 0;
}

// Takes the queue's lock because the store's threads reach these lists too.
std::size_t DornWorkerThread::queuedRequests(std::int32_t priority) const {
    if (priority < 0 || priority >= PriorityCount) return 0;
    std::lock_guard lock(m_queues[priority].lock);
    return m_queues[priority].requests.size();
}

// The pointer leads into m_archives and holds only while that vector is not resized. If an archive
// is listed twice, the first entry wins; null means this worker does not serve it.
ArchiveDescriptor* DornWorkerThread::descriptorOf(std::int32_t archive) {
    for (ArchiveDescriptor& descriptor : m_archives) {
        if (static_cast<std::int32_t>(descriptor.archive) == archive) return &descriptor;
    }
    return nullptr;
}

}  // namespace mrth::tarnwick
