#pragma once
// The provider's queued group requests: looked up by (archive, group) and
// walked in queue order. Urgent requests go to the front, background ones
// to the back. Logic thread only.

#include <cstdint>
#include <map>
#include <utility>

namespace mrth::tarnwick {

class ProviderRequestList {
public:
    struct Entry {
        std::int32_t archive = 0;
        std::int32_t group = 0;
        // Bit 0 urgent, bit 8 in flight (see ArchiveProvider); change it
        // through setKind.
        std::int32_t kind = 0;
        std::uint32_t crc = 0;
        std::uint32_t version = 0;
        // Not issued before this time (GetMonotonicTimeMs): a retry that
        // waits. Kept here so the walk needs no look-up.
        std::uint64_t retryAtMs = 0;
        Entry* previous = nullptr;  // queue order
        Entry* next = nullptr;
    };

    ProviderRequestList() = default;
    ProviderRequestList(const ProviderRequestList&) = delete;
    ProviderRequestList& operator=(const ProviderRequestList&) = delete;

    [[nodiscard]] Entry* find(std::int32_t archive, std::int32_t group);
    [[nodiscard]] const Entry* find(std::int32_t archive, std::int32_t group) const;
    // The pair must not be queued yet.
    Entry& pushFront(std::int32_t archive, std::int32_t group, std::int32_t kind, std::uint32_t crc,
                     std::uint32_t version);
    Entry& pushBack(std::int32_t archive, std::int32_t group, std::int32_t kind, std::uint32_t crc,
                    std::uint32_t version);
    void remove(Entry& entry);
    // Behind every other entry, the rest of it unchanged.
    void moveToBack(Entry& entry);
    // False when the pair is not queued.
    bool remove(std::int32_t archive, std::int32_t group);
    void setKind(Entry& entry, std::int32_t kind);
    void clear();

    // The front of the queue; follow Entry::next.
    [[nodiscard]] Entry* front() { return m_front; }
    [[nodiscard]] const Entry* front() const { return m_front; }
    [[nodiscard]] std::uint64_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    // Requests that are both urgent and in flight.
    [[nodiscard]] std::uint64_t urgentInFlight() const { return m_urgentInFlight; }

private:
    using Key = std::pair<std::int32_t, std::int32_t>;  // archive, then group

    Entry& insert(std::int32_t archive, std::int32_t group, std::int32_t kind, std::uint32_t crc,
                  std::uint32_t version);
    static bool isUrgentInFlight(std::int32_t kind);

    std::map<Key, Entry> m_entries;
    Entry* m_front = nullptr;
    Entry* m_back = nullptr;
    std::uint64_t m_urgentInFlight = 0;
};

}  // namespace mrth::tarnwick
