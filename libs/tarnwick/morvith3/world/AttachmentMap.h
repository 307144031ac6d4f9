#pragma once
// The scene objects scripts attach to an actor: ids under keys of the
// script's choosing, kept in key order. The first five entries live inside
// the actor; more spill to the heap.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class AttachmentMap {
public:
    static constexpr std::size_t InlineEntries = 5;

    // Inserts or replaces.
    void set(std::int32_t key, std::int32_t id);
    void remove(std::int32_t key);
    // The id, or -1.
    std::int32_t get(std::int32_t key) const;
    // The ids in key order.
    std::vector<std::int32_t> ids() const;
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

private:
    struct Entry {
        std::int32_t key = 0;
        std::int32_t id = 0;
    };
    Entry& at(std::size_t i) {
        return i < InlineEntries ? m_inline[i] : m_spill[i - InlineEntries];
    }
    const Entry& at(std::size_t i) const {
        return i < InlineEntries ? m_inline[i] : m_spill[i - InlineEntries];
    }
    // The first position whose key is not below key.
    std::size_t lowerBound(std::int32_t key) const;

    std::array<Entry, InlineEntries> m_inline{};
    std::vector<Entry> m_spill;
    std::size_t m_count = 0;
};

}  // namespace mrth::tarnwick
