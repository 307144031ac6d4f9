#pragma once
// A definition type loaded in full at one loading stage instead of on
// demand: every id below the group's file-slot count gets a record, decoded
// from its file when the archive had it and otherwise its defaults.
// Loading again replaces every record. The table owns its records; readers
// use a record at once and keep no pointer across a load. Logic thread only.
//
// T provides T() and decodeOpcode as for the getters (DefinitionRecord.h),
// and may provide setId(id) and postProcess(bool decoded), which runs for
// every record. A record that ends without its 0, or is cut inside a
// payload, keeps what it decoded before the end.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

template <class T>
class DefinitionTable {
public:
    explicit DefinitionTable(std::int32_t group) : m_group(group) {}
    DefinitionTable(const DefinitionTable&) = delete;
    DefinitionTable& operator=(const DefinitionTable&) = delete;

    // Builds every record; slotCount() is then the group's file-slot count,
    // or -1 (and no records) when the archive has no such group.
    void load(Archive& archive) {
        m_slotCount = fileSlotCount(archive, m_group);
        m_records.resize(static_cast<std::size_t>(std::max(0, m_slotCount)));
        for (std::size_t id = 0; id < m_records.size(); ++id) {
            const auto fileId = static_cast<std::int32_t>(id);
            std::shared_ptr<Buffer> file;
            (void)archive.getFile(file, m_group, fileId, nullptr, false);
            auto record = std::make_unique<T>();
            if constexpr (requires(T & t) { t.setId(fileId); }) record->setId(fileId);
            if (file && !decodeRecord(*record, *file)) ++m_cutRecords;
            if constexpr (requires(T & t) { t.postProcess(true); })
                record->postProcess(file != nullptr);
            m_records[id] = std::move(record);
        }
    }
    void clear() {
        m_records.clear();
        m_slotCount = 0;
    }

    // The record of id; null outside 0 to size() - 1.
    const T* get(std::int32_t id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= m_records.size()) return nullptr;
        return m_records[static_cast<std::size_t>(id)].get();
    }
    std::size_t size() const { return m_records.size(); }
    std::int32_t slotCount() const { return m_slotCount; }
    std::int32_t group() const { return m_group; }
    // Records that ended early, since the process started.
    std::uint64_t cutRecords() const { return m_cutRecords; }

private:
    std::int32_t m_group;
    std::int32_t m_slotCount = 0;
    std::vector<std::unique_ptr<T>> m_records;
    std::uint64_t m_cutRecords = 0;
};

}  // namespace mrth::tarnwick
