#pragma once
// The in-memory form of a group-request job of the cache worker, and the
// order of the disk store's job list.

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class SqlJobList;

struct GroupRequest {
    static constexpr std::int32_t MessageType = 30;

    std::int32_t m_type = MessageType;
    std::int32_t m_archive = -1;
    std::int32_t m_group = -1;
    std::int32_t m_fileCount = 0;
    std::int32_t m_kind = 0;  // 0 to 4; 3 is an image group
    bool m_http = false;      // fetch over HTTP
    bool m_urgent = false;
    bool m_inFlight = false;
    std::uint8_t m_storeForm = 0;
    std::int32_t m_crc = 0;
    std::int32_t m_version = 0;
    std::int32_t m_priority = 2;
    std::vector<std::uint8_t> m_digest;  // 64 bytes, or empty

    // A fresh record from the request pool, or the heap when every cell is
    // in use; it goes back where it came from with its last reference.
    [[nodiscard]] static std::shared_ptr<GroupRequest> allocate();

    // Orders the disk store's jobs, keeping the order of equals: end-of-
    // transaction jobs first; then by priority ascending (as unsigned), with
    // jobs for an archive's index (group -1) behind all others.
    static void sortByPriority(SqlJobList& jobs);
};

}  // namespace mrth::tarnwick
