#pragma once
// Writes a sample cache as the client's data-and-index file store, the way
// a finished download leaves it: "content_cache.dat2" with sector 0 zeroed
// and every archive index and group as a chain of 520-byte sectors, one
// after another; "content_cache.idx255" with the archive indexes' entries
// and "content_cache.idx<archive>" with each archive's group entries. The
// master index is not in a store: it always comes from the network.
//
// Written independently of the client's store code, so that a test reading
// it back checks the format, not the code against itself.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/SampleCache.h"

namespace mrth::test {

// The store's files in memory.
class StoreImage {
public:
    static constexpr std::uint32_t SectorBytes = 520;
    static constexpr std::uint32_t DataBytes = 512;

    StoreImage();
    // Appends the container as a chain of new sectors and records its entry.
    void add(std::int32_t archive, std::int32_t group, const std::vector<std::uint8_t>& container);
    [[nodiscard]] bool write(const std::string& folder, std::string& error) const;

    [[nodiscard]] const std::vector<std::uint8_t>& dataFile() const { return m_data; }
    // The index file of an archive; empty when nothing was added to it.
    [[nodiscard]] std::vector<std::uint8_t> indexFile(std::int32_t archive) const;

private:
    std::vector<std::uint8_t>& indexOf(std::int32_t archive);

    std::vector<std::uint8_t> m_data;
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> m_indexes;  // per archive
};

// The whole sample cache (every index and group) as a store in folder.
[[nodiscard]] bool WriteSampleStore(const SampleCache& cache, const std::string& folder,
                                    std::string& error);

enum class StoredGroup { Found, Absent, Damaged };

// One container as a store in folder holds it (archive 255: the archive
// indexes; group ids below 65536, whose sectors have 8-byte headers), read
// by following its chain of sectors. Absent when the index
// has no entry for it; Damaged, with the reason in error, when the entry or
// a sector does not fit the chain.
[[nodiscard]] StoredGroup ReadStoredGroup(const std::string& folder, std::int32_t archive,
                                          std::int32_t group, std::vector<std::uint8_t>& container,
                                          std::string& error);

}  // namespace mrth::test
