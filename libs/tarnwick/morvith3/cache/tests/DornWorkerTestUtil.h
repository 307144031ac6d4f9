/*
 * Lets a test drive a DornWorkerTask by hand: a job message is built, passed to handleJob on the
 * calling thread, and the answers are collected afterwards. Replies travel through the
 * TaskScheduler, so a test sees none of them until Drain runs the posted jobs and takes the
 * records out. The job builders write their fields in a fixed order into buffers sized by hand, so
 * a new field means changing both the writes and the size.
 */
#pragma once
// Helpers of the cache worker task tests: replies collected through the
// task scheduler, read back as records, and job messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::workertest {

struct Reply {
    int type = -1;
    std::vector<std::uint8_t> bytes;  // the whole reply

    // Reads fields from the reply after its type byte.
    Buffer reader() const {
        // Works on a copy, so reading moves only the returned buffer's position and the record can
        // be read again from the start.
        Buffer buffer(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.data());
        buffer.setPosition(1);
        return buffer;
    }
};

// A task whose replies land in replies when Drain runs.
class TaskUnderTest {
public:
    explicit TaskUnderTest(DornTaskSettings settings = {})
        : task(std::make_shared<DornWorkerTask>(std::move(settings))) {
        // The handler holds a bare this, so the object must stay where it was built while the task
        // can still reply.
        task->setReplyHandler([this](const std::shared_ptr<Buffer>& reply) {
            Reply record;
            record.bytes.assign(reply->data(), reply->data() + reply->capacity());
            // An empty reply gets -1, which no real type byte (0 to 255) can equal.
            record.type = record.bytes.empty() ? -1 : record.bytes[0];
            replies.push_back(std::move(record));
        });
    }
    // Replies still waiting in the scheduler run here, while the replies vector they append to is
    // alive.
    ~TaskUnderTest() { Drain(); }

    std::vector<Reply> Drain() {
        TaskScheduler::Instance().DrainPostedJobs(task.get());
        std::vector<Reply> taken;
        // Swapping empties the member, so each Drain returns only what came in since the one
        // before.
        taken.swap(replies);
        return taken;
    }

    void Job(const std::shared_ptr<Buffer>& job) {
        // Writing left the position at the end of the message; the task has to read from the type
        // byte.
        job->setPosition(0);
        task->handleJob(*job);
    }

    std::shared_ptr<DornWorkerTask> task;
    std::vector<Reply> replies;
};

inline std::shared_ptr<Buffer> ConfigureJob(const std::string& primary, const std::string& httpBase,
                                            const std::string& alternate,
                                            const std::vector<std::uint8_t>& handshake,
                                            std::uint16_t skipWords) {
    // One type byte, the three strings with a terminator each (the 3), one byte, a two-byte
    // length, the handshake and a two-byte skip count. Strings of 4, 0 and 0 bytes with a 3-byte
    // handshake give 1 + 4 + 3 + 1 + 2 + 3 + 2 = 16.
    auto job = allocatePooledBuffer(1 + primary.size() + httpBase.size() + alternate.size() + 3 +
                                    1 + 2 + handshake.size() + 2);
    job->writeByte(DornWorkerTask::JobConfigure);
    job->writeBytesTerminated(primary.data(), primary.size());
    job->writeBytesTerminated(httpBase.data(), httpBase.size());
    job->writeBytesTerminated(alternate.data(), alternate.size());
    job->writeByte(7);
    job->writeShort(static_cast<int>(handshake.size()));
    job->appendBytes(handshake.data(), handshake.size());
    job->writeShort(skipWords);
    return job;
}

struct GroupJob {
    std::int32_t archive = 3;
    std::int32_t group = 1;
    std::int32_t fileCount = 1;
    std::uint8_t kind = 0;
    std::uint8_t flags = DornWorkerTask::FlagUrgent;
    std::int32_t crc = 0;
    std::int32_t version = 0;
    std::uint8_t priority = 0;
    std::vector<std::uint8_t> digest;  // sent when the digest flag is set
};

inline std::shared_ptr<Buffer> MakeGroupJob(const GroupJob& plan) {
    // The fixed part is 1 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 1 = 21 bytes. That puts the flags at
    // offset 11, the priority at offset 20 and the digest from offset 21.
    auto job = allocatePooledBuffer(21 + plan.digest.size());
    job->writeByte(DornWorkerTask::JobGroup);
    job->writeByte(plan.archive);
    job->writeInt(plan.group);
    job->writeInt(plan.fileCount);
    job->writeByte(plan.kind);
    job->writeByte(plan.flags);
    job->writeInt(plan.crc);
    job->writeInt(plan.version);
    job->writeByte(plan.priority);
    // The flags are not looked at here: a plan must set the digest flag and fill the digest
    // together.
    job->appendBytes(plan.digest.data(), plan.digest.size());
    return job;
}

inline std::shared_ptr<Buffer> SimpleJob(std::uint8_t type) {
    auto job = allocatePooledBuffer(1);
    job->writeByte(type);
    return job;
}

inline std::shared_ptr<Buffer> BufferOf(std::span<const std::uint8_t> bytes) {
    auto buffer = allocatePooledBuffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer->data());
    return buffer;
}

}  // namespace mrth::tarnwick::workertest
