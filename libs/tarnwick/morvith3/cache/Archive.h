#pragma once
// One cache archive: its index, groups and files. Loaders ask it for files;
// it never blocks and never reads or writes storage itself. Missing group
// data are asked of the provider and answered Pending; the caller asks again
// on a later tick. Delivered groups are kept packed and are deciphered,
// decoded and split into one shared buffer per file on first use.
//
// Every operation runs on the logic thread. Group and file ids are signed
// 32-bit; a negative id or one beyond a table answers NotFound (or -1, or 0).

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/cache/ArchiveGroup.h"
#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/NameIndex.h"
#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {

class ArchiveProvider;
class Buffer;

struct ArchiveOptions {
    bool discardPacked = false;    // release a group's packed data once it has been unpacked
    bool discardUnpacked = false;  // getFile without keep moves the file's buffer out
    bool preloadAll = false;       // the provider fetches every group when the index arrives
    bool optional = false;         // may be missing from the master index, may have no groups
};

class Archive {
public:
    // Values of protocol() besides the index protocols 5, 6 and 7.
    static constexpr std::int32_t IndexNotLoaded = 0;
    static constexpr std::int32_t MissingFromMaster = -1;  // optional and not in the master index
    static constexpr std::int32_t UnknownIndexFlags = 8;
    static constexpr std::int32_t UndecodableIndex = -65535;

    Archive(ArchiveProvider& provider, std::int32_t archiveId, const ArchiveOptions& options,
            const CacheLimits& limits = {});
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // A file of a group. key is null or an XTEA key (four zero words mean no
    // key). Ready fills out and sets its position to the file's start; the
    // buffer is shared with the archive unless the archive discards unpacked
    // files and keep is false, in which case it is moved out. Data not yet
    // delivered answer Pending; delivered data that do not decode (damaged,
    // or a missing or wrong key) answer NotFound and are kept, so a call
    // with another key tries again.
    [[nodiscard]] const CacheResult& getFile(std::shared_ptr<Buffer>& out, std::int32_t group,
                                             std::int32_t file, const XteaKey* key, bool keep);
    // A file addressed by one id: file id of the only group, or the only file
    // of group id.
    [[nodiscard]] const CacheResult& getFileFlat(std::shared_ptr<Buffer>& out, std::int32_t id,
                                                 bool keep);
    [[nodiscard]] bool isFileFlatReady(std::int32_t id);

    // By name hash (archiveNameHash); -1 when unknown.
    [[nodiscard]] std::int32_t getGroupId(std::string_view name) const;
    [[nodiscard]] std::int32_t getFileId(std::int32_t group, std::string_view name) const;

    // Ids of the present groups, or of the present files of a group, ascending.
    [[nodiscard]] const CacheResult& getGroupIds(std::vector<std::int32_t>& out) const;
    [[nodiscard]] const CacheResult& getFileIds(std::vector<std::int32_t>& out,
                                                std::int32_t group) const;

    // Named files. isFileReady: getFile with keep answers Ready. By name:
    // false (or 0) when a name is unknown. getHuffman takes file "huffman"
    // of the group with the empty name, or, without such a group, the file
    // with the empty name of group "huffman"; getFile without key or keep.
    [[nodiscard]] bool isFileReady(std::int32_t group, std::int32_t file);
    [[nodiscard]] bool isFileReadyByName(std::string_view groupName, std::string_view fileName);
    [[nodiscard]] const CacheResult& getHuffman(std::shared_ptr<Buffer>& out);
    // requestGroup of the named group answers Ready.
    [[nodiscard]] bool requestGroupByName(std::string_view name);
    [[nodiscard]] std::int32_t groupProgressByName(std::string_view name);

    // Answers Pending given by every archive so far, any thread: a frame
    // that was given one asks again in the next.
    static std::uint64_t PendingAnswers();

    // Asks the provider for a group whose files are not all in memory.
    const CacheResult& requestGroup(std::int32_t group);
    const CacheResult& requestAll();
    void prioritiseGroup(std::int32_t group);
    // Lets go of a group's unpacked files: the next request unpacks the
    // group again (asking the provider when its packed data are gone).
    void releaseUnpackedFiles(std::int32_t group);

    [[nodiscard]] std::uint32_t getGroupCrc(std::int32_t group) const;
    [[nodiscard]] std::int32_t getGroupVersion(std::int32_t group) const;
    [[nodiscard]] std::int32_t groupPercent(std::int32_t group);
    // 0..99 over the groups' download progress weighted by their file counts;
    // 99 when every group is present.
    [[nodiscard]] std::int32_t percent();
    [[nodiscard]] std::int32_t indexPercent();
    // The index is usable: it has groups, or it was loaded and the archive
    // may be empty. Such an archive's index counts as 100 percent loaded.
    [[nodiscard]] bool isIndexReady() const;

    // Provider side. decodeIndex takes the whole index container (at the
    // buffer's position) and answers whether the tables were filled; on
    // failure they stay empty.
    [[nodiscard]] bool decodeIndex(Buffer& buffer);
    // An urgent group request has completed: keep its packed data.
    void setGroupData(std::int32_t group, std::shared_ptr<Buffer> data);
    // The provider marks an optional archive that the master index lacks.
    void setProtocol(std::int32_t protocol) { m_protocol = protocol; }

    [[nodiscard]] std::int32_t archiveId() const { return m_archiveId; }
    [[nodiscard]] std::uint32_t indexCrc() const { return m_indexCrc; }
    [[nodiscard]] std::int32_t protocol() const { return m_protocol; }
    [[nodiscard]] std::int32_t revision() const { return m_revision; }
    [[nodiscard]] std::uint64_t groupCount() const { return m_groups.size(); }
    [[nodiscard]] const ArchiveOptions& options() const { return m_options; }
    [[nodiscard]] const CacheLimits& limits() const { return m_limits; }
    // The group record, or null for an id outside the table.
    [[nodiscard]] const ArchiveGroup* group(std::int32_t group) const;

private:
    ArchiveGroup* presentGroup(std::int32_t group);
    const ArchiveGroup* presentGroup(std::int32_t group) const;
    static bool allFilesUnpacked(const ArchiveGroup& group);
    const CacheResult& unpackGroup(ArchiveGroup& group, const XteaKey* key);
    bool decodeGroup(ArchiveGroup& group, std::span<const std::uint8_t> container);

    ArchiveProvider* m_provider;
    std::int32_t m_archiveId;
    std::uint32_t m_indexCrc = 0;
    std::int32_t m_protocol = IndexNotLoaded;
    std::int32_t m_revision = 0;
    std::vector<ArchiveGroup> m_groups;
    NameIndex m_groupNames;
    ArchiveOptions m_options;
    CacheLimits m_limits;
};

}  // namespace mrth::tarnwick
