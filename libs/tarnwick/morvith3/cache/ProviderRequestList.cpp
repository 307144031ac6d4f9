/*
 * Keeps requests in a map by (archive, group) and threads the same entries into a doubly linked
 * list that holds their order. The map owns the entries, while the links and both end pointers are
 * plain pointers into it, so an entry must be unlinked before it is erased. A running count of
 * urgent in-flight entries follows the kind, which is why a kind should change through setKind and
 * not directly.
 */
#include "tarnwick/morvith3/cache/ProviderRequestList.h"

#include "core/Report.h"

namespace mrth::tarnwick {

namespace {
constexpr std::int32_t UrgentInFlightBits = 0x101;
}

bool ProviderRequestList::isUrgentInFlight(std::int32_t kind) {
    // Both bits must be set: 0x101 and 0x103 match, 0x100 and 0x001 do not.
    return (kind & UrgentInFlightBits) == UrgentInFlightBits;
}

ProviderRequestList::Entry* ProviderRequestList::find(std::int32_t archive, std::int32_t group) {
    const auto found = m_entries.find({archive, group});
    return found == m_entries.end() ? nullptr : &found->second;
}

const ProviderRequestList::Entry* ProviderRequestList::find(std::int32_t archive,
                                                            std::int32_t group) const {
    const auto found = m_entries.find({archive, group});
    return found == m_entries.end() ? nullptr : &found->second;
}

ProviderRequestList::Entry& ProviderRequestList::insert(std::int32_t archive, std::int32_t group,
                                                        std::int32_t kind, std::uint32_t crc,
                                                        std::uint32_t version) {
    const auto [slot, added] = m_entries.try_emplace({archive, group});
    if (!added) {
        // Going on would link an entry that is already in the list a second time and break the
        // chain, so a duplicate ends the program.
        ReportAssert("added", __FILE__, __LINE__, 0, "request (%d, %d) queued twice", archive,
                     group);
        StopProgram();
    }
    Entry& entry = slot->second;
    entry.archive = archive;
    entry.group = group;
    entry.kind = kind;
    entry.crc = crc;
    entry.version = version;
    if (isUrgentInFlight(kind)) ++m_urgentInFlight;
    // The entry is counted but not yet linked; the caller does that. Each push sets only one of
    // its links, so the other must still be null in a new entry.
    return entry;
}

ProviderRequestList::Entry& ProviderRequestList::pushFront(std::int32_t archive, std::int32_t group,
                                                           std::int32_t kind, std::uint32_t crc,
                                                           std::uint32_t version) {
    Entry& entry = insert(archive, group, kind, crc, version);
    entry.next = m_front;
    if (m_front != nullptr) m_front->previous = &entry;
    m_front = &entry;
    // In an empty list the new entry becomes both ends.
    if (m_back == nullptr) m_back = &entry;
    return entry;
}

ProviderRequestList::Entry& ProviderRequestList::pushBack(std::int32_t archive, std::int32_t group,
                                                          std::int32_t kind, std::uint32_t crc,
                                                          std::uint32_t version) {
    Entry& entry = insert(archive, group, kind, crc, version);
    entry.previous = m_back;
    if (m_back != nullptr) m_back->next = &entry;
    m_back = &entry;
    if (m_front == nullptr) m_front = &entry;
    return entry;
}

void ProviderRequestList::remove(Entry& entry) {
    if (entry.previous != nullptr) {
        entry.previous->next = entry.next;
    } else {
        m_front = entry.next;
    }
    if (entry.next != nullptr) {
        entry.next->previous = entry.previous;
    } else {
        m_back = entry.previous;
    }
    if (isUrgentInFlight(entry.kind)) --m_urgentInFlight;
    // Comes last, since it destroys the entry that the steps above still read; the caller's
    // reference is dead afterwards.
    m_entries.erase({entry.archive, entry.group});
}

void ProviderRequestList::moveToBack(Entry& entry) {
    // Besides saving work, this guards the code below, which follows entry.next without a null
    // check: only the last entry has none. Moving 1 in the list 1, 2, 3 gives 2, 3, 1.
    if (m_back == &entry) return;
    // Unlinked, then linked after the last.
    if (entry.previous != nullptr) {
        entry.previous->next = entry.next;
    } else {
        m_front = entry.next;
    }
    entry.next->previous = entry.previous;
    entry.previous = m_back;
    entry.next = nullptr;
    m_back->next = &entry;
    m_back = &entry;
}

bool ProviderRequestList::remove(std::int32_t archive, std::int32_t group) {
    Entry* entry = find(archive, group);
    if (entry == nullptr) return false;
    remove(*entry);
    return true;
}

void ProviderRequestList::setKind(Entry& entry, std::int32_t kind) {
    // Counted out under the old kind before it is overwritten, then in under the new one, so a
    // change that keeps both bits leaves the total as it was.
    if (isUrgentInFlight(entry.kind)) --m_urgentInFlight;
    entry.kind = kind;
    if (isUrgentInFlight(kind)) ++m_urgentInFlight;
}

void ProviderRequestList::clear() {
    m_entries.clear();
    // The end pointers would otherwise point at entries the map has just destroyed.
    m_front = nullptr;
    m_back = nullptr;
    m_urgentInFlight = 0;
}

}  // namespace mrth::tarnwick
