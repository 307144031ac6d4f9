#pragma once
// The cache-download client's file store: one data file of 520-byte sectors
// ("content_cache.dat2") holding every stored group as a chain, and one
// index file per archive ("content_cache.idx<archive>", 6 bytes per group:
// size and first sector) plus "content_cache.idx255" for the archive
// indexes. The master index (255, 255) is never stored, and groups 65535
// and above are never read. An empty folder disables the store: reads then
// answer NotFound and fetched groups go straight to the client.
//
// Threads: the store's own thread "DornLocalCache" reads and writes the data
// file through its handle. The logic thread owns the index files, the bad
// set and a read-only data handle for synchronous reads; it queues reads and
// markers. The network thread queues writes. Records travel on lock-free
// stacks; finished ones go to the client's completion stack.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "core/Thread.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/BufferedFile.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/net/SignalEvent.h"

namespace mrth::tarnwick {

class CacheResult;

class DornLocalCache {
public:
    static constexpr std::int32_t ArchiveCount = 22;
    static constexpr std::int32_t IndexArchive = 255;
    // Groups from this id on cannot be read: the sector header has 16 bits.
    static constexpr std::int32_t FirstUnreadableGroup = 65535;
    static constexpr std::uint32_t IndexEntryBytes = 6;
    // Window shapes of the three kinds of handle: block size, block count.
    static constexpr std::uint32_t IndexBlockBytes = 6144;
    static constexpr std::uint32_t StoreBlockBytes = 520;
    static constexpr std::uint32_t StoreBlocks = 10000;
    static constexpr std::uint32_t LogicBlockBytes = 5200;
    static constexpr std::uint32_t LogicBlocks = 1000;
    // Finished writes handed back to the logic thread at once, at most;
    // fewer when the store runs out of work. Well under the client's
    // in-flight bound, so the network is never starved of requests.
    static constexpr std::uint32_t HandBackRecords = 16;

    // completions: the client's completion stack; it outlives the store.
    explicit DornLocalCache(DornRequestStack& completions);
    // The thread must have been stopped (stop).
    ~DornLocalCache();
    DornLocalCache(const DornLocalCache&) = delete;
    DornLocalCache& operator=(const DornLocalCache&) = delete;

    // Creates the folder when missing, opens the index file of archive 255
    // and the data file (twice) and starts the thread; the first failure's
    // errno is answered (the thread is started in any case). An empty folder
    // disables the store: nothing happens and 0 is answered.
    [[nodiscard]] std::int32_t open(const FilePath& folder);
    // Opens (creates) the index file of archive 0..21; 0 when disabled.
    [[nodiscard]] std::int32_t openArchiveIndex(std::int32_t archive);

    // Logic thread. Pending: the record (type 2, data sized to the entry)
    // went to the store thread, which will hand it to the completion stack.
    // NotFound: disabled, the master index, no entry, a group the store
    // cannot read, or a group marked bad.
    [[nodiscard]] const CacheResult& queueRead(DornRequest& record);
    // Logic thread. The same checks, then the read on this thread: Ready
    // (record.data holds the group, CRC checked) or NotFound.
    [[nodiscard]] const CacheResult& readNow(DornRequest& record);
    // Network thread: a fetched group (type 1) to be written, then passed on
    // to the client. The master index, and everything when disabled, goes
    // straight to the completion stack.
    void queueWrite(DornRequest& record);
    // Logic thread: the pair is not read locally until a write succeeds.
    void markBad(std::int32_t archive, std::int32_t group);
    [[nodiscard]] bool isBad(std::int32_t archive, std::int32_t group) const;
    // Logic thread, once per frame: index entries of finished writes, then
    // the records on to the completion stack. A write that failed (a full
    // disk, say) is logged, once until a write succeeds again.
    void processDone();
    // Logic thread: queues a flush of the store unless one is pending; true
    // when it did.
    bool requestFlush();
    // Logic thread: ends the thread after everything queued before, then
    // processes what it finished.
    void stop();

    [[nodiscard]] bool enabled() const { return !m_folder.IsEmpty(); }
    [[nodiscard]] bool running() const { return m_thread.Joinable(); }
    // The index entry of a group: false when there is none (sector 0).
    [[nodiscard]] bool readIndexEntry(std::int32_t archive, std::int32_t group, std::uint32_t& size,
                                      std::uint32_t& sector);

private:
    static std::uint64_t pairKey(std::int32_t archive, std::int32_t group);
    BufferedFile* indexFile(std::int32_t archive);
    bool writeIndexEntry(const DornRequest& record);
    // What a failed write of the store means for the player, said once a run.
    void noteWriteFailure(const DornRequest& record, std::int32_t error);
    const CacheResult& prepareRead(DornRequest& record);
    std::int32_t openDataFile();
    void pushRequest(DornRequest& record);
    void run();

    FilePath m_folder;
    BufferedFile m_indexOfIndexes;  // archive 255
    std::array<BufferedFile, ArchiveCount> m_archiveIndexes;
    std::unordered_set<std::uint64_t> m_bad;
    BufferedFile m_storeData;         // the store thread's handle
    BufferedFile m_logicData;         // the logic thread's read-only handle
    std::uint32_t m_sectorCount = 0;  // store thread after opening
    DornRequestStack& m_completions;
    DornRequestStack m_requests;
    DornRequestStack m_done;
    SignalEvent m_wake;
    DornRequest m_flushMarker;
    DornRequest m_stopMarker;
    bool m_flushPending = false;
    bool m_writeFailureLogged = false;  // logic thread
    Thread m_thread;
};

}  // namespace mrth::tarnwick
