/*
 * Hands out request records from a fixed array and finds them again by archive and group through
 * hashed chains of slot numbers. A slot is either in one bucket's chain or on the free list, so a
 * single link array serves both. create does not look for an existing pair, so find has to come
 * first; remove returns the slot for reuse.
 */
#include "tarnwick/morvith3/cache/DornInFlightTable.h"

#include "core/Report.h"

namespace mrth::tarnwick {

DornInFlightTable::DornInFlightTable() {
    m_buckets.fill(None);
    for (std::uint32_t i = 0; i < Capacity; ++i) {
        m_nextInChain[i] = i + 1 < Capacity ? static_cast<std::int16_t>(i + 1) : None;
    }
    m_free = 0;
}

std::uint32_t DornInFlightTable::bucketOf(std::int32_t archive, std::int32_t group) {
    // Archive 2, group 5 gives 131077, and modulo 401 that is bucket 351. Wider group ids may
    // overlap the archive's bits, which costs only a collision, because find compares both full
    // ids.
    return (static_cast<std::uint32_t>(archive) << 16 | static_cast<std::uint32_t>(group)) %
           BucketCount;
}

std::int16_t DornInFlightTable::indexOf(const DornRequest& record) const {
    const auto index = &record - m_records.data();
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(Capacity)) {
        ReportAssert("own record", __FILE__, __LINE__, 0, "record not from the in-flight table");
        StopProgram();
    }
    return static_cast<std::int16_t>(index);
}

const DornRequest* DornInFlightTable::find(std::int32_t archive, std::int32_t group) const {
    for (std::int16_t i = m_buckets[bucketOf(archive, group)]; i != None;
         i = m_nextInChain[static_cast<std::size_t>(i)]) {
        const DornRequest& record = m_records[static_cast<std::size_t>(i)];
        if (record.archive == archive && record.group == group) return &record;
    }
    return nullptr;
}

DornRequest* DornInFlightTable::find(std::int32_t archive, std::int32_t group) {
    return const_cast<DornRequest*>(
        static_cast<const DornInFlightTable&>(*this).find(archive, group));
}

DornRequest* DornInFlightTable::create(std::int32_t archive, std::int32_t group) {
    if (m_free == None) return nullptr;
    const std::int16_t index = m_free;
    const auto slot = static_cast<std::size_t>(index);
    // The free link must be read before the slot's entry is reused as its bucket link below.
    m_free = m_nextInChain[slot];

    DornRequest& record = m_records[slot];
    record.next = nullptr;
    record.archive = archive;
    record.group = group;
    record.kind = 0;
    record.crc = 0;
    record.version = 0;
    record.status = DornRequest::Ok;
    record.osError = 0;
    record.type = DornRequest::Marker;
    record.data.reset();
    record.received.store(0, std::memory_order_relaxed);
    record.expected.store(0, std::memory_order_relaxed);
    record.sector = 0;
    record.size = 0;
    record.entryFound = false;
    record.written = false;
    record.stop = false;

    std::int16_t& head = m_buckets[bucketOf(archive, group)];
    m_nextInChain[slot] = head;
    head = index;
    ++m_size;
    return &record;
}

void DornInFlightTable::remove(DornRequest& record) {
    const std::int16_t index = indexOf(record);
    // link points at whatever refers to the slot, the bucket head or the predecessor's link, so
    // both unlink alike. The record's archive and group must be unchanged since create, or the
    // wrong chain is searched.
    std::int16_t* link = &m_buckets[bucketOf(record.archive, record.group)];
    while (*link != None && *link != index) link = &m_nextInChain[static_cast<std::size_t>(*link)];
    if (*link == None) return;  // not in the table
    *link = m_nextInChain[static_cast<std::size_t>(index)];
    m_nextInChain[static_cast<std::size_t>(index)] = m_free;
    m_free = index;
    record.data.reset();
    --m_size;
}

}  // namespace mrth::tarnwick
