#pragma once
// The cache worker: a non-blocking front that answers archive, group and
// file questions from its own index records, a memory cache of groups and,
// behind them, a disk store of one database per archive (DornSqlCache) and
// a network task (DornWorkerTask, thread "DornWorkerThread") that fetches
// over a TCP group stream or HTTP. Every operation answers Ready, Pending or
// NotFound and never waits, except getFile's wait-for-disk path.
//
// Threads: the ten operations, update() and the reply handling run on the
// logic thread. The task's replies wait in the task scheduler's queue, and
// the disk store's answers in its result list; both are handled at the
// start of each operation and in update(), never in the middle of one. The disk store's threads
// reach the request maps and queues under the archive's lock, then the priority's, always in that
// order.
//
// The worker is built complete but dormant: the constructor prepares the
// configuration message without posting it, and nothing asks for a master
// index, so no request leaves it. Subclasses replace operations: the archive
// adapter (DornArchiveAdapter) and the renderer's instance
// (RendererCacheWorker); tests subclass it through the protected
// constructor, which starts no task.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/ArchiveDescriptor.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/GameProfile.h"
#include "tarnwick/morvith3/cache/RetryBackoff.h"
#include "tarnwick/morvith3/cache/SqlCacheListener.h"

namespace mrth::tarnwick {

class Buffer;
class DornSqlCache;
class DornWorkerTask;
class GroupMemoryCache;
class MasterIndex;
struct MasterIndexEntry;
class RsaPublicKey;
struct GroupRequest;

// Deployment values of a cache worker.
struct DornWorkerSettings {
    // The master index's RSA key as decimal texts. Without a key no master
    // index is accepted: its signature could be made by anyone.
    std::string masterKeyExponent;
    std::string masterKeyModulus;
    // The disk store's parent folder; empty: the launcher's cache folder.
    FilePath cacheFolder;
    // The launcher instance slot deciding whether the store may write; -1:
    // ask the launcher's lock file.
    std::int32_t instanceSlot = -1;
    // Start the network task (tests that feed replies themselves do not).
    bool startTask = true;
    CacheLimits limits;
};

class DornWorkerThread : protected SqlCacheListener {
public:
    static constexpr std::int32_t MaxArchives = 63;
    static constexpr std::int32_t PriorityCount = 4;
    static constexpr std::int32_t IndexGroup = -1;  // an archive's own index in the lookups
    // Disk lookups in progress at or above a priority before more wait.
    static constexpr std::int32_t MaxLookups = 9998;
    // Network requests of one urgency in flight before more wait.
    static constexpr std::int32_t MaxInFlight = 1500;
    // Group ids must fit the memory cache's and the stream's keys.
    static constexpr std::int32_t MaxGroupId = (1 << 23) - 1;
    static constexpr const char* TaskName = "DornWorkerThread";
    // An archive index that fails its check this many times in a row is
    // asked for against a fresh master index.
    static constexpr std::uint32_t IndexFailuresBeforeMasterRefresh = 3;

    // Index states per archive.
    enum IndexState : std::int32_t {
        NoIndex = 0,
        IndexLookup = 1,
        IndexRequested = 2,
        IndexPresent = 3
    };

    // Message and reply types.
    static constexpr std::uint8_t JobConfigure = 2;
    static constexpr std::uint8_t JobMasterIndex = 10;
    static constexpr std::uint8_t JobArchiveIndex = 20;
    static constexpr std::uint8_t JobGroup = 30;
    static constexpr std::uint8_t JobHttpMasterIndex = 40;
    static constexpr std::uint8_t ReplyText = 1;
    static constexpr std::uint8_t ReplyStatus = 6;

    // Starts the task (TaskScheduler, "DornWorkerThread") with the reply
    // handler installed and builds the configuration message, unposted.
    // archives are the archives this worker serves; it keeps its own copy,
    // whose group bounds and HTTP agreement the master indexes update.
    DornWorkerThread(std::string storeName, std::string primaryHost, std::string httpBase,
                     const GameProfile& profile, std::vector<std::uint8_t> handshake,
                     std::vector<ArchiveDescriptor> archives, std::string alternateHost,
                     DornWorkerSettings settings = {});
    // Stops and joins the task, then the disk store.
    virtual ~DornWorkerThread();
    DornWorkerThread(const DornWorkerThread&) = delete;
    DornWorkerThread& operator=(const DornWorkerThread&) = delete;

    // --- The ten operations (logic thread) ---
    // priority is 0 (served first) to 3.

    // Ready when the archive's index is present; else requests it: Pending.
    virtual const CacheResult& checkArchive(const ArchiveDescriptor& descriptor);
    // On Ready out is the archive's current index, else null.
    virtual const CacheResult& getIndex(ArchiveIndex*& out, const ArchiveDescriptor& descriptor);
    // The preload sources' slot; getIndex here.
    virtual const CacheResult& getPreloadIndex(ArchiveIndex*& out,
                                               const ArchiveDescriptor& descriptor);
    // Ready with out set when a master index is present, else Pending.
    virtual const CacheResult& getMasterIndex(const MasterIndex*& out);
    // Ready when the group is in memory and the file exists; NotFound when
    // the index says it does not; else requests the group: Pending.
    virtual const CacheResult& isGroupReady(const ArchiveDescriptor& descriptor, std::int32_t group,
                                            std::int32_t file, std::int32_t priority, bool urgent);
    // Whether the group is stored or known; requested is set when this call
    // queued a network request.
    virtual const CacheResult& groupState(const ArchiveDescriptor& descriptor, std::int32_t group,
                                          bool& requested);
    // A file's buffer at position 0. take: a single-file group leaves the
    // memory cache. waitForDisk: when a disk lookup of the group is in
    // progress, waits on this thread for the store's answer.
    virtual const CacheResult& getFile(std::shared_ptr<Buffer>& out,
                                       const ArchiveDescriptor& descriptor, std::int32_t group,
                                       std::int32_t file, std::int32_t priority, bool urgent,
                                       bool take, bool waitForDisk);
    // The whole group (a single file's data, or the chunk layout of several);
    // forget: it leaves the memory cache.
    virtual const CacheResult& getGroup(std::shared_ptr<Buffer>& out,
                                        const ArchiveDescriptor& descriptor, std::int32_t group,
                                        std::int32_t priority, bool urgent, bool forget);
    // True when the disk store has finished opening the archive.
    virtual bool archiveState(const ArchiveDescriptor& descriptor);

    // --- Driving and replies (logic thread) ---

    // Handles the task's waiting replies and the store's answers, and sends
    // queued group requests (once per tick).
    void update();
    // One reply of the task (types 1, 6, 10, 20, 30, 40).
    void handleReply(Buffer& reply);
    // Posts the configuration message: switches the network side on.
    void postConfiguration();
    // Asks the task for the master index over TCP (10) or HTTP (40).
    void requestMasterIndex();
    void requestHttpMasterIndex();
    // Stops the disk store's threads (game shutdown); the store stays.
    void stopStore();

    // --- State, for the owner and tests ---
    [[nodiscard]] const std::shared_ptr<Buffer>& configMessage() const { return m_configMessage; }
    [[nodiscard]] const std::shared_ptr<DornWorkerTask>& task() const { return m_task; }
    [[nodiscard]] std::int32_t connectAttempts() const { return m_connectAttempts; }
    [[nodiscard]] std::int32_t connectStatus() const { return m_connectStatus; }
    [[nodiscard]] bool masterIndexAvailable() const { return m_masterIndexAvailable; }
    // Whether the settings gave a usable master index key.
    [[nodiscard]] bool hasMasterKey() const { return m_masterKey != nullptr; }
    [[nodiscard]] bool httpMasterAvailable() const { return m_httpMasterAvailable; }
    [[nodiscard]] bool lastReplyNotStatus() const { return m_lastReplyNotStatus; }
    [[nodiscard]] std::int32_t indexState(std::int32_t archive) const;
    [[nodiscard]] std::int32_t inFlight(bool urgent) const {
        return urgent ? m_urgentInFlight : m_prefetchInFlight;
    }
    [[nodiscard]] std::int32_t lookupsInProgress(std::int32_t priority) const;
    // Network requests queued at a priority (sent or not).
    [[nodiscard]] std::size_t queuedRequests(std::int32_t priority) const;
    [[nodiscard]] DornSqlCache* store() const { return m_store.get(); }
    [[nodiscard]] GroupMemoryCache* memoryCache() const { return m_memoryCache.get(); }
    [[nodiscard]] const std::vector<ArchiveDescriptor>& archives() const { return m_archives; }

protected:
    // For subclasses that answer without a task (fakes in tests): no task,
    // no configuration message, no store.
    DornWorkerThread();

    // Hands a job to the task; tests record them instead.
    virtual void postJob(std::shared_ptr<Buffer> job);

    // SqlCacheListener: the store's finished reads.
    void onStoreFound(const SqlReadResult& result) override;
    void onStoreMissing(const SqlReadResult& result) override;

private:
    struct ArchiveRequests {
        std::mutex lock;
        std::map<std::int32_t, std::shared_ptr<GroupRequest>> requests;  // under lock
        std::map<std::int32_t, std::int32_t> lookups;  // group → priority (logic thread)
    };
    struct PriorityQueue {
        mutable std::mutex lock;
        std::list<std::shared_ptr<GroupRequest>> requests;  // under lock
    };

    // An interface call: the task's replies first, and none while it runs.
    class CallScope;

    void startTask();
    void buildConfigMessage(const std::string& primaryHost, const std::string& httpBase,
                            const std::string& alternateHost,
                            const std::vector<std::uint8_t>& handshake);
    void drainReplies();
    [[nodiscard]] static bool validArchive(std::int32_t archive) {
        return archive >= 0 && archive < MaxArchives;
    }
    [[nodiscard]] ArchiveDescriptor* descriptorOf(std::int32_t archive);
    [[nodiscard]] const MasterIndexEntry* masterEntry(std::int32_t archive) const;

    // Lookups and requests (DornWorkerThread_Requests.cpp).
    const CacheResult& checkArchiveNow(const ArchiveDescriptor& descriptor);
    [[nodiscard]] bool queueLookup(const ArchiveDescriptor& descriptor, std::int32_t group,
                                   std::int32_t priority, bool urgent);
    void queueNetwork(const ArchiveDescriptor& descriptor, std::int32_t group,
                      std::int32_t priority, bool urgent);
    void postArchiveIndexRequest(std::int32_t archive);
    void finishLookup(std::int32_t archive, std::int32_t group);
    // A memory miss: the disk first, then the network.
    void requestGroup(const ArchiveDescriptor& descriptor, std::int32_t group,
                      std::int32_t priority, bool urgent);
    const CacheResult& fromMemory(std::shared_ptr<Buffer>& out, std::int32_t archive,
                                  std::int32_t group, std::int32_t file, bool take,
                                  bool wholeGroup);
    void sendQueuedRequests();
    [[nodiscard]] static std::shared_ptr<Buffer> groupRequestMessage(const GroupRequest& request);

    // Replies (DornWorkerThread_Replies.cpp).
    void onStatusReply(Buffer& reply);
    void onMasterIndexReply(Buffer& reply);
    void onArchiveIndexReply(Buffer& reply);
    void onGroupReply(Buffer& reply);
    void onHttpMasterIndexReply(Buffer& reply);
    void applyMasterIndex();
    void createStore();

    // The interface's answers run in one call at a time; a nested call (a
    // handler) must not drain the replies.
    std::int32_t m_callDepth = 0;

    std::shared_ptr<DornWorkerTask> m_task;
    std::shared_ptr<Buffer> m_configMessage;
    std::int32_t m_connectAttempts = 0;
    std::int32_t m_connectStatus = 0;
    std::string m_storeName;
    std::vector<ArchiveDescriptor> m_archives;
    std::unique_ptr<RsaPublicKey> m_masterKey;
    std::unique_ptr<GroupMemoryCache> m_memoryCache;
    std::unique_ptr<DornSqlCache> m_store;
    std::array<ArchiveRequests, MaxArchives> m_perArchive;
    std::array<std::int32_t, PriorityCount> m_lookupsPerPriority{};
    std::array<PriorityQueue, PriorityCount> m_queues;
    bool m_lastReplyNotStatus = false;
    std::int32_t m_urgentInFlight = 0;
    std::int32_t m_prefetchInFlight = 0;
    bool m_masterIndexAvailable = true;
    std::unique_ptr<MasterIndex> m_masterIndex;
    bool m_httpMasterAvailable = true;
    bool m_httpConfigured = false;
    std::unique_ptr<MasterIndex> m_httpMasterIndex;
    std::array<std::int32_t, MaxArchives> m_indexState{};
    std::array<ArchiveIndex, MaxArchives> m_currentIndex;
    std::array<ArchiveIndex, MaxArchives> m_storedIndex;
    bool m_diskEnabled = true;
    // Groups and indexes whose downloads keep failing their checks wait
    // before they are asked for again (logic thread). Indexes are keyed
    // under IndexArchiveKey.
    static constexpr std::int32_t IndexArchiveKey = 255;
    RetryBackoff m_retryBackoff;
    GameProfile m_profile;
    DornWorkerSettings m_settings;
};

}  // namespace mrth::tarnwick
