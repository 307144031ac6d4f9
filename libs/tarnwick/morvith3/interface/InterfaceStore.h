#pragma once
// The interfaces in memory: one list of component handles per group of the
// interface archive, filled on demand from the archive. A component is
// addressed by its packed id, interface << 16 | file index.
//
// The store never blocks: a group the archive has not delivered yet reads
// as empty and is asked for again on a later cycle. Logic thread only.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class Archive;

class InterfaceStore {
public:
    InterfaceStore() = default;
    InterfaceStore(const InterfaceStore&) = delete;
    InterfaceStore& operator=(const InterfaceStore&) = delete;

    // Keeps the four archives (they outlive the store's use of them) and
    // sizes the store to the interface archive's group count.
    void bindInterfaceArchives(Archive& interfaces, Archive& models, Archive& sprites,
                               Archive& fonts);
    // Releases every group's list and the table itself.
    void freeInterfaces();
    // A table of n group lists; groups both tables have keep their lists.
    // 0 releases everything.
    void resizeInterfaces(std::int32_t n);

    // The stored handle of packed id, or the empty handle (a negative id, a
    // group beyond the table, an index past the group's files, a group the
    // archive has not delivered yet, or a file that was missing).
    // Per-frame lookups of a loaded component take the inline path.
    const ComponentHandle& getComponent(std::int32_t id) {
        if (id >= 0) {
            const auto group = static_cast<std::size_t>(id >> 16);
            const auto index = static_cast<std::size_t>(id & 0xFFFF);
            if (group < m_interfaces.size() && index < m_interfaces[group].size() &&
                m_interfaces[group][index])
                return m_interfaces[group][index];
        }
        return findOrLoad(id);
    }
    // For n < 0 the component itself; else its dynamic child n.
    const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t n);
    // The stored handle when its group is in memory; never loads.
    const ComponentHandle& findLoaded(std::int32_t id) const;
    // True when the group is in memory (now or before); false while the
    // archive still has to deliver it, leaving the group unmarked.
    bool loadInterface(std::int32_t group);
    // Drops the group's components and the archive's unpacked files of it.
    // Handles held elsewhere keep their components alive.
    void unloadInterface(std::int32_t group);

    std::int32_t groupCount() const { return static_cast<std::int32_t>(m_interfaces.size()); }
    bool isLoaded(std::int32_t group) const;
    // The group's component list (empty until loaded); group must be valid.
    const std::vector<ComponentHandle>& components(std::int32_t group) const {
        return m_interfaces[static_cast<std::size_t>(group)];
    }

    Archive* interfaceArchive() const { return m_interfaceArchive; }
    Archive* modelArchive() const { return m_modelArchive; }
    Archive* spriteArchive() const { return m_spriteArchive; }
    Archive* fontArchive() const { return m_fontArchive; }

private:
    const ComponentHandle& findOrLoad(std::int32_t id);

    Archive* m_interfaceArchive = nullptr;
    Archive* m_modelArchive = nullptr;
    Archive* m_spriteArchive = nullptr;
    Archive* m_fontArchive = nullptr;
    std::vector<std::vector<ComponentHandle>> m_interfaces;
    std::vector<bool> m_interfaceLoaded;
};

}  // namespace mrth::tarnwick
