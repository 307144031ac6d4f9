#pragma once
// A numbered set of decoded entries read from the cache, polled each tick
// until complete. The group preload source is one: the entries are the
// files of one group of an archive (or, with a shift, of all its groups),
// read through a cache worker and decoded into items of the owner's.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/cache/ArchiveDescriptor.h"
#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {

class ArchiveIndex;
class Buffer;
class DornWorkerThread;
class PreloadItem;
class PreloadOwner;

// Shift 0: the entries are the files of the group. Shift s > 0: entry i is
// file i & (2^s - 1) of group i >> s, across all groups of the archive.
struct GroupDescriptor {
    std::int32_t group = 0;
    std::int32_t shift = 0;
};

// The archive as a file source reads it: the worker's descriptor and the
// priority of its reads (3, the lowest, when the flag is clear).
struct SourceArchive {
    static constexpr std::int32_t LowestPriority = 3;

    ArchiveDescriptor descriptor;
    std::int32_t priority = LowestPriority;
    bool hasPriority = false;

    std::int32_t readPriority() const { return hasPriority ? priority : LowestPriority; }
};

class FileSource {
public:
    virtual ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // One step of fetching and decoding: Ready once every entry is
    // accounted for, Pending while some are not, or the worker's answer.
    virtual const CacheResult& poll() = 0;
    virtual bool isComplete() const = 0;
    // Entries accounted for (decoded, or absent from the index).
    virtual std::int32_t count() const = 0;
    // Ready with the entry's item once complete; Pending with what there is
    // before; NotFound for an index outside the entries.
    virtual const CacheResult& entry(std::int32_t index, std::shared_ptr<PreloadItem>& out) = 0;
    // The entry's file, straight from the worker.
    virtual const CacheResult& readFile(std::shared_ptr<Buffer>& out, std::int32_t index) = 0;
    // The reader is done with the source.
    virtual void finish() = 0;

    // The entry's group and file under the group descriptor.
    [[nodiscard]] std::int32_t groupOf(std::int32_t index) const;
    [[nodiscard]] std::int32_t fileOf(std::int32_t index) const;

    PreloadOwner& owner() const { return *m_owner; }
    DornWorkerThread& worker() const { return *m_worker; }
    const SourceArchive& sourceArchive() const { return m_archive; }
    const GroupDescriptor& groupDescriptor() const { return m_group; }
    std::int32_t fileCount() const { return m_fileCount; }
    std::int32_t firstId() const { return m_firstId; }

protected:
    FileSource(PreloadOwner& owner, DornWorkerThread& worker, const SourceArchive& archive,
               const GroupDescriptor& group);

    PreloadOwner* m_owner;
    DornWorkerThread* m_worker;
    SourceArchive m_archive;
    GroupDescriptor m_group;
    std::int32_t m_fileCount = 0;
    std::int32_t m_firstId = 0;
};

}  // namespace mrth::tarnwick
