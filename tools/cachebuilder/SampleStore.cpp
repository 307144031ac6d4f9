/*
 * Builds a store's data file and index files in memory, writes them to a folder, and reads single
 * containers back from such a folder. Adding a container cuts it into 512-byte pieces, appends
 * each as a sector that links to the next, and records the size and first sector in a 6-byte index
 * entry. Reading starts from that entry, follows the links and checks every sector's header on the
 * way. Both directions rely on sector 0 belonging to no chain: a link of 0 ends a chain, and an
 * entry of size 0 at sector 0 means there is no group.
 */
#include "cachebuilder/SampleStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace mrth::test {

namespace {

// The archives' own indexes are groups of this archive, numbered by archive id: the index of
// archive 6 is group 6 here, so its entry starts at byte 36 of content_cache.idx255.
constexpr std::int32_t IndexArchive = 255;

// Highest byte first: 1000 becomes 00 03 E8. Bits above the 24th are dropped, so sizes and sector
// numbers must stay below 16777216.
void PutMedium(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 16);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetMedium(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
}

// Opening at the end lets tellg give the size; after a failed open it gives -1. An empty file is a
// success with no bytes.
bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(in);
}

}  // namespace

// Starting with one whole sector also keeps the data size a multiple of 520, from which add
// derives its sector numbers.
StoreImage::StoreImage() : m_data(SectorBytes, 0) {}

// The reference holds only until another archive is first added, since growing m_indexes can move
// its elements.
std::vector<std::uint8_t>& StoreImage::indexOf(std::int32_t archive) {
    for (auto& [id, bytes] : m_indexes) {
        if (id == archive) return bytes;
    }
    return m_indexes.emplace_back(archive, std::vector<std::uint8_t>()).second;
}

std::vector<std::uint8_t> StoreImage::indexFile(std::int32_t archive) const {
    for (const auto& [id, bytes] : m_indexes) {
        if (id == archive) return bytes;
    }
    return {};
}

void StoreImage::add(std::int32_t archive, std::int32_t group,
                     const std::vector<std::uint8_t>& container) {
    const auto size = static_cast<std::uint32_t>(container.size());
    // Rounds up: 1000 bytes need (1000 + 511) / 512 = 2 sectors, holding 512 and 488 bytes. An
    // empty container still takes one sector, so its entry has a nonzero sector and differs from
    // an absent one.
    const std::uint32_t pieces = std::max<std::uint32_t>(1, (size + DataBytes - 1) / DataBytes);
    const auto first = static_cast<std::uint32_t>(m_data.size() / SectorBytes);
    for (std::uint32_t part = 0; part < pieces; ++part) {
        const std::uint32_t sector = first + part;
        const std::uint32_t next = part + 1 == pieces ? 0 : sector + 1;
        std::uint8_t header[8] = {static_cast<std::uint8_t>(group >> 8),
                                  static_cast<std::uint8_t>(group),
                                  static_cast<std::uint8_t>(part >> 8),
                                  static_cast<std::uint8_t>(part),
                                  0,
                                  0,
                                  0,
                                  static_cast<std::uint8_t>(archive)};
        PutMedium(header + 4, next);
        m_data.insert(m_data.end(), header, header + 8);
        const std::uint32_t start = part * DataBytes;
        const std::uint32_t chunk = std::min(DataBytes, size - start);
        m_data.insert(m_data.end(), container.begin() + start, container.begin() + start + chunk);
        // The last piece is padded too (488 bytes get 24 zeros); otherwise the next chain would
        // not start on a sector boundary, and a reader of whole sectors would run past the end of
        // the file.
        m_data.resize(m_data.size() + (DataBytes - chunk), 0);
    }
    std::vector<std::uint8_t>& index = indexOf(archive);
    const std::size_t at = static_cast<std::size_t>(group) * 6;
    // Skipped groups get zero entries, which read as absent: adding group 3 first makes the index
    // 24 bytes long, with groups 0 to 2 empty.
    if (index.size() < at + 6) index.resize(at + 6, 0);
    PutMedium(index.data() + at, size);
    PutMedium(index.data() + at + 3, first);
}

bool StoreImage::write(const std::string& folder, std::string& error) const {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::create_directories(folder, code);
    // The error code decides, not the return value, which is also false when the folder already
    // exists.
    if (code) {
        error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    const auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(fs::path(folder) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) error = "cannot write " + (fs::path(folder) / name).string();
        return static_cast<bool>(out);
    };
    // Stops at the first file that fails; those written before it stay in the folder.
    if (!put("content_cache.dat2", m_data)) return false;
    for (const auto& [archive, bytes] : m_indexes) {
        if (!put("content_cache.idx" + std::to_string(archive), bytes)) return false;
    }
    return true;
}

bool WriteSampleStore(const SampleCache& cache, const std::string& folder, std::string& error) {
    StoreImage image;
    for (const SampleArchive& archive : cache.archives) {
        image.add(IndexArchive, archive.id, archive.indexContainer);
        for (const auto& [group, container] : archive.groups)
            image.add(archive.id, group, container);
    }
    return image.write(folder, error);
}

// Error is set only for Damaged, and the container may then hold the pieces read before the bad
// sector.
StoredGroup ReadStoredGroup(const std::string& folder, std::int32_t archive, std::int32_t group,
                            std::vector<std::uint8_t>& container, std::string& error) {
    namespace fs = std::filesystem;
    container.clear();
    std::vector<std::uint8_t> index;
    if (!ReadWhole(fs::path(folder) / ("content_cache.idx" + std::to_string(archive)), index)) {
        return StoredGroup::Absent;
    }
    const std::size_t at = static_cast<std::size_t>(group) * 6;
    // The sign test must come first: for group -1 the offset wraps round, at + 6 becomes 0, and
    // the size test alone would let it through.
    if (group < 0 || index.size() < at + 6) return StoredGroup::Absent;
    const std::uint32_t size = GetMedium(index.data() + at);
    std::uint32_t sector = GetMedium(index.data() + at + 3);
    if (size == 0 && sector == 0) return StoredGroup::Absent;
    // Only the chain's sectors are read: a check of every group of a store
    // would otherwise read the whole data file once per group.
    std::ifstream data(fs::path(folder) / "content_cache.dat2", std::ios::binary | std::ios::ate);
    const std::streamoff end = data.tellg();
    if (!data || end < 0) {
        error = "no data file";
        return StoredGroup::Damaged;
    }
    const auto dataSize = static_cast<std::uint64_t>(end);
    std::uint8_t sectorBytes[StoreImage::SectorBytes];
    // The entry's size ends the loop, not a zero link; a zero link met earlier is reported as
    // damage.
    for (std::uint32_t part = 0; container.size() < size; ++part) {
        // Needs 64 bits: the highest 24-bit sector number times 520 is about 8.7 billion.
        const std::uint64_t start = std::uint64_t{sector} * StoreImage::SectorBytes;
        if (sector == 0 || start + StoreImage::SectorBytes > dataSize ||
            !data.seekg(static_cast<std::streamoff>(start)) ||
            !data.read(reinterpret_cast<char*>(sectorBytes), StoreImage::SectorBytes)) {
            error = "sector " + std::to_string(sector) + " of part " + std::to_string(part) +
                    " is outside the data file";
            return StoredGroup::Damaged;
        }
        const std::uint8_t* header = sectorBytes;
        const std::int32_t headerGroup = header[0] << 8 | header[1];
        const std::uint32_t headerPart = std::uint32_t{header[2]} << 8 | header[3];
        // The part number also stops a chain that links back to itself, because a sector seen
        // before carries a lower part than the one expected.
        if (headerGroup != group || headerPart != part || header[7] != archive) {
            error = "sector " + std::to_string(sector) + " belongs to another chain";
            return StoredGroup::Damaged;
        }
        const std::uint32_t chunk = std::min<std::uint32_t>(
            StoreImage::DataBytes, size - static_cast<std::uint32_t>(container.size()));
        container.insert(container.end(), header + 8, header + 8 + chunk);
        sector = GetMedium(header + 4);
    }
    return StoredGroup::Found;
}

}  // namespace mrth::test
