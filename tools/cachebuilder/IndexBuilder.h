#pragma once
// Builds archive indexes (the decoded data; wrap them with BuildContainer)
// and the master index.

#include <cstdint>
#include <optional>
#include <vector>

namespace mrth::test {

struct IndexFile {
    std::uint32_t id = 0;
    std::uint32_t nameHash = 0;
};

struct IndexGroup {
    std::uint32_t id = 0;
    std::uint32_t nameHash = 0;
    std::uint32_t crc = 0;
    std::int32_t version = 0;
    std::vector<IndexFile> files;  // in listing order
};

enum class CountForm {
    Shortest,  // protocol 7: two bytes below 0x8000, else four; protocols 5 and 6: two
    Wide,      // protocol 7: always four bytes (bit 31 set)
};

struct IndexPlan {
    std::uint8_t protocol = 6;
    std::int32_t revision = 0;  // written for protocols 6 and 7
    bool named = false;
    std::optional<std::uint8_t> flagsOverride;  // write this flags byte instead
    CountForm countForm = CountForm::Shortest;
    std::vector<IndexGroup> groups;  // in listing order; ids are delta coded as given
};

// The decoded index. Ids are written as differences from the previous id
// (32-bit wrap), so ids that do not increase can be written too.
[[nodiscard]] std::vector<std::uint8_t> EncodeIndex(const IndexPlan& plan);

struct MasterEntry {
    std::uint32_t crc = 0;
    std::uint32_t version = 0;
};

// The master index: a plain container holding one 8-byte entry per archive.
[[nodiscard]] std::vector<std::uint8_t> BuildMasterIndex(const std::vector<MasterEntry>& entries);

}  // namespace mrth::test
