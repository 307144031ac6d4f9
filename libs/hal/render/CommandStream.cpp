/*
 * Handles the slower paths of the stream: moving to another chunk, records that own a callable,
 * merging and rewinding. Reserve calls NextChunk when the current chunk lacks room, so a record
 * never spans two chunks. AppendCallable and TakeAll note each callable in m_callables, the list
 * Clear runs destructors from.
 */
#include "hal/render/CommandStream.h"

#include <algorithm>
#include <cstring>

namespace mrth::render {

void CommandStream::NextChunk(std::size_t bytes) {
    SealChunk();
    // The next kept chunk with room, else a new one.
    std::size_t next = m_cursor == nullptr ? 0 : m_chunk + 1;
    // ForEach walks every chunk up to m_chunk, so a skipped one must count as empty.
    while (next < m_chunks.size() && m_chunks[next].capacity < bytes) {
        // Too small for this record: left empty, walked over.
        m_chunks[next].used = 0;
        ++next;
    }
    if (next == m_chunks.size()) {
        Chunk chunk;
        chunk.capacity = std::max(ChunkBytes, bytes);
        // The heap front aligns every block to 16 bytes, as records need.
        chunk.data.reset(new unsigned char[chunk.capacity]);
        // Growing the vector moves the Chunk objects but not their blocks, so the pointers in
        // m_callables stay valid.
        m_chunks.push_back(std::move(chunk));
    }
    m_chunk = next;
    m_chunks[m_chunk].used = 0;
    m_cursor = m_chunks[m_chunk].data.get();
    m_end = m_cursor + m_chunks[m_chunk].capacity;
}

void CommandStream::AppendCallable(DeferredCommand&& command) {
    constexpr std::size_t bytes = RecordBytes(sizeof(DeferredCommand));
    const std::uint64_t generation = command.Generation();
    m_callables.push_back(::new (Reserve(CommandKind::Callable, generation, bytes))
                              DeferredCommand(std::move(command)));
}

void CommandStream::TakeAll(CommandStream& other) {
    if (&other == this) return;
    other.ForEach([this](CommandHeader& header, void* arguments) {
        const std::size_t bytes = std::size_t{header.units} * Unit;
        void* const target = Reserve(header.kind, header.generation, bytes);
        if (header.kind == CommandKind::Callable) {
            m_callables.push_back(::new (target) DeferredCommand(
                std::move(*static_cast<DeferredCommand*>(arguments))));
        } else {
            // The length comes from the header, so padding is copied too: 20 bytes of arguments
            // make a 48-byte record, of which 32 are copied.
            std::memcpy(target, arguments, bytes - sizeof(CommandHeader));
        }
        return true;
    });
    // The moved-from callables still need their destructors, which this runs.
    other.Clear();
}

void CommandStream::Clear() {
    // In record order, without walking the draws in between.
    for (DeferredCommand* const callable : m_callables) callable->~DeferredCommand();
    m_callables.clear();
    for (Chunk& chunk : m_chunks) chunk.used = 0;
    m_chunk = 0;
    m_count = 0;
    if (m_chunks.empty()) {
        m_cursor = m_end = nullptr;
    } else {
        m_cursor = m_chunks[0].data.get();
        m_end = m_cursor + m_chunks[0].capacity;
    }
}

}  // namespace mrth::render
