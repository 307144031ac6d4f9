/*
 * Lets a test drive a DornWorkerThread by hand, with no task behind it. RecordingWorker keeps
 * posted jobs in a list instead of sending them on, and the reply builders write the bytes that
 * Feed passes to handleReply. WorkerArchive::Build makes an index, its container and a master that
 * describes that container, so the replies built from one WorkerArchive fit together. A test can
 * feed the master, then the index, then groups, and read the worker's answers with jobsOfType
 * between the steps.
 */
#pragma once
// A cache worker without a task that records the jobs it posts, the replies
// a task would send it, and one small archive to serve.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {

class RecordingWorker : public DornWorkerThread {
public:
    RecordingWorker(std::vector<ArchiveDescriptor> archives, DornWorkerSettings settings)
        : DornWorkerThread("worker-store", "127.0.0.1:40001", "", GameProfile{"test", 3, "en"}, {},
                           std::move(archives), "", std::move(settings)) {}

    // Jobs of one type, oldest first; each rewound.
    std::vector<std::shared_ptr<Buffer>> jobsOfType(int type) const {
        std::vector<std::shared_ptr<Buffer>> found;
        for (const auto& job : m_jobs) {
            // The first byte of a job is its type and is read without a size check, so a posted
            // job must hold at least one byte.
            if (job->data()[0] == type) {
                // The rewind moves the stored Buffer itself, not a copy. A second call hands out
                // the same buffers, again at position 0, and those already handed out stay alive
                // after clearJobs.
                job->setPosition(0);
                found.push_back(job);
            }
        }
        return found;
    }
    void clearJobs() { m_jobs.clear(); }

protected:
    // Appending keeps the order of posting, which jobsOfType relies on to return the oldest job
    // first.
    void postJob(std::shared_ptr<Buffer> job) override { m_jobs.push_back(std::move(job)); }

private:
    std::vector<std::shared_ptr<Buffer>> m_jobs;
};

inline void Feed(DornWorkerThread& worker, const std::vector<std::uint8_t>& reply) {
    const auto buffer = BufferOf(reply);
    worker.handleReply(*buffer);
}

// A type byte, a 16-bit length and the container, so a container of more than 65535 bytes does not
// fit this reply.
inline std::vector<std::uint8_t> MasterReply(const std::vector<std::uint8_t>& container,
                                             int type = 10) {
    test::ByteWriter out;
    out.u8(static_cast<std::uint32_t>(type));
    out.u16(static_cast<std::uint32_t>(container.size()));
    out.bytes(container);
    return out.take();
}

// The length and data follow only status 0; with another status the reply ends after three bytes
// and data is ignored. Four bytes of data with status 0 give 3 + 4 + 4 = 11 bytes.
inline std::vector<std::uint8_t> IndexReply(int archive, int status,
                                            const std::vector<std::uint8_t>& data) {
    test::ByteWriter out;
    out.u8(20);
    out.u8(static_cast<std::uint32_t>(archive));
    out.u8(static_cast<std::uint32_t>(status));
    if (status == 0) {
        out.u32(static_cast<std::uint32_t>(data.size()));
        out.bytes(data);
    }
    return out.take();
}

// The group is written as 32 unsigned bits, so -1 goes out as 0xFFFFFFFF. After the 8-byte header
// an urgent reply carries length and data twice: 5 bytes of data make 8 + 9 = 17 bytes, or 26 when
// urgent.
inline std::vector<std::uint8_t> GroupReply(int archive, std::int32_t group, bool urgent,
                                            int status,
                                            const std::vector<std::uint8_t>& data = {}) {
    test::ByteWriter out;
    out.u8(30);
    out.u8(static_cast<std::uint32_t>(archive));
    out.u32(static_cast<std::uint32_t>(group));
    out.u8(urgent ? 1 : 0);
    out.u8(static_cast<std::uint32_t>(status));
    if (status == 0) {
        out.u32(static_cast<std::uint32_t>(data.size()));
        out.bytes(data);
        if (urgent) {
            out.u32(static_cast<std::uint32_t>(data.size()));
            out.bytes(data);
        }
    }
    return out.take();
}

// One archive of single-file groups 0..groupCount-1 (group g holds file
// data FileOf(g)), with per-group digests; its index and master entry.
struct WorkerArchive {
    std::int32_t id = 2;
    std::int32_t revision = 9;
    std::vector<std::uint8_t> indexData;
    std::vector<std::uint8_t> indexContainer;
    std::vector<std::uint8_t> master;

    // Sizes run from 30 to 79 bytes and repeat after 50 groups. Groups 0 and 50 both get 30 bytes,
    // but pass 1 and 51 as the second argument.
    static std::vector<std::uint8_t> FileOf(std::int32_t group) {
        return Payload(30 + static_cast<std::size_t>(group % 50),
                       static_cast<std::uint64_t>(group) + 1);
    }

    static WorkerArchive Build(std::int32_t groupCount, std::int32_t revision = 9,
                               std::int32_t masterVersion = 9, std::int32_t id = 2) {
        WorkerArchive archive;
        archive.id = id;
        archive.revision = revision;
        test::WorkerIndexPlan plan;
        plan.revision = revision;
        plan.flags = 2;  // digests
        for (std::int32_t g = 0; g < groupCount; ++g) {
            test::WorkerIndexGroup& group = plan.groups.emplace_back();
            group.id = static_cast<std::uint32_t>(g);
            // CRC and version are running values, not computed from FileOf: group 3 gets 0x103 and
            // 53. The digest repeats the low byte of the id, so groups 0 and 256 would share one.
            group.crc = 0x100 + static_cast<std::uint32_t>(g);
            group.version = 50 + g;
            group.fileIds = {0};
            group.digest.fill(static_cast<std::uint8_t>(g));
        }
        archive.indexData = test::EncodeWorkerIndex(plan);
        archive.indexContainer = test::BuildContainer(test::Compression::None, archive.indexData);
        // Entries are found by archive id, so the list reaches up to id; with id 2, entries 0 and
        // 1 keep their defaults.
        std::vector<test::SignedMasterEntry> entries(static_cast<std::size_t>(id) + 1);
        // The master's version is separate from the index revision, so a test can make the two
        // disagree.
        entries[static_cast<std::size_t>(id)] =
            test::MasterEntryFor(archive.indexContainer, masterVersion, groupCount + 10);
        archive.master = test::BuildSignedMasterIndex(entries);
        return archive;
    }
};

inline DornWorkerSettings KeyedSettings(const test::TempDir& dir) {
    DornWorkerSettings settings;
    settings.masterKeyExponent = test::MasterTestKeyExponent;
    settings.masterKeyModulus = test::MasterTestKeyModulus;
    settings.cacheFolder = FilePath(dir.Path().c_str());
    settings.instanceSlot = 0;
    settings.startTask = false;
    return settings;
}

inline ArchiveDescriptor DescriptorOf(std::int32_t archive) {
    ArchiveDescriptor descriptor;
    descriptor.archive = static_cast<std::uint32_t>(archive);
    return descriptor;
}

}  // namespace mrth::tarnwick
