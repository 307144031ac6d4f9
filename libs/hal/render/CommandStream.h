#pragma once
// A frame's recorded commands as plain records laid end to end in chunks of
// linear memory: a 16-byte header (kind, length, generation) and the
// arguments. Recording a draw writes a few dozen bytes and allocates
// nothing once the chunks exist; they are kept for the next frame. Work that
// is not one of the fixed kinds is a callable record (a DeferredCommand
// built in place), destroyed when the stream is cleared.
//
// One thread appends at a time (the recording mutex); the render thread
// walks the stream after the frame's hand-over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "hal/render/DeferredCommand.h"

namespace mrth::render {

enum class CommandKind : std::uint16_t {
    Callable,  // a DeferredCommand
    DrawArrays,
    SetScissor,
    SetProgram,
    SetRenderTarget,
    ClearColour,
    ClearDepthStencil,
    Blit,
    Draw,  // a submitted draw's parts, copied into the frame's pools
};

struct CommandHeader {
    CommandKind kind;
    std::uint16_t units;  // length, header included, in 16-byte units
    std::uint32_t reserved;
    std::uint64_t generation;  // the context's generation when recorded
};
static_assert(sizeof(CommandHeader) == 16);

class CommandStream {
public:
    static constexpr std::size_t Unit = 16;
    // How far ahead Reserve prefetches for writing and ForEach for reading.
    static constexpr std::size_t PrefetchAhead = 512;
    static constexpr std::size_t ChunkBytes = 64 * 1024;

    CommandStream() = default;
    ~CommandStream() { Clear(); }
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    // A record of a fixed kind; the caller fills the arguments it returns.
    template <typename Arguments>
    Arguments& Append(CommandKind kind, std::uint64_t generation) {
        static_assert(std::is_trivially_copyable_v<Arguments> &&
                      std::is_trivially_destructible_v<Arguments>);
        static_assert(alignof(Arguments) <= Unit);
        constexpr std::size_t bytes = RecordBytes(sizeof(Arguments));
        return *::new (Reserve(kind, generation, bytes)) Arguments;
    }

    // A callable record: the command's callable(context) on replay.
    void AppendCallable(DeferredCommand&& command);

    // Moves every record of other to the end of this stream; other is empty after.
    void TakeAll(CommandStream& other);

    std::size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // visit(header, arguments) for each record in order, until it returns false.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        SealChunk();
        for (std::size_t i = 0; i < m_chunks.size() && i <= m_chunk; ++i) {
            unsigned char* at = m_chunks[i].data.get();
            unsigned char* const end = at + m_chunks[i].used;
            while (at < end) {
                auto* const header = reinterpret_cast<CommandHeader*>(at);
                __builtin_prefetch(at + PrefetchAhead);
                if (!visit(*header, static_cast<void*>(at + sizeof(CommandHeader)))) return;
                at += std::size_t{header->units} * Unit;
            }
        }
    }

    // Destroys the callable records and rewinds; the chunks stay.
    void Clear();

private:
    static constexpr std::size_t RecordBytes(std::size_t arguments) {
        return sizeof(CommandHeader) + (arguments + Unit - 1) / Unit * Unit;
    }

    // A line about to be written, fetched ahead in the writable state:
    // PREFETCHW, which x86 cores without it take as a no-op hint (the
    // compiler's write prefetch is a read prefetch on the baseline target,
    // and a line another core read last then still waits at the store).
    static void PrefetchForWrite(const unsigned char* address) {
#if defined(__x86_64__)
        asm volatile("prefetchw %0" : : "m"(*address));
#else
        __builtin_prefetch(address, 1);
#endif
    }

    // The argument area of a new record of bytes (header included).
    void* Reserve(CommandKind kind, std::uint64_t generation, std::size_t bytes) {
        if (static_cast<std::size_t>(m_end - m_cursor) < bytes) NextChunk(bytes);
        auto* const header = reinterpret_cast<CommandHeader*>(m_cursor);
        header->kind = kind;
        header->units = static_cast<std::uint16_t>(bytes / Unit);
        header->reserved = 0;
        header->generation = generation;
        m_cursor += bytes;
        ++m_count;
        // The replaying thread read these lines last: ask for them ahead,
        // for writing, so the stores do not wait on the other core.
        PrefetchForWrite(m_cursor + PrefetchAhead);
        return header + 1;
    }
    void NextChunk(std::size_t bytes);
    void SealChunk() {
        if (m_chunk < m_chunks.size())
            m_chunks[m_chunk].used = m_cursor - m_chunks[m_chunk].data.get();
    }

    struct Chunk {
        std::unique_ptr<unsigned char[]> data;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    std::vector<Chunk> m_chunks;
    std::size_t m_chunk = 0;  // the chunk being filled
    unsigned char* m_cursor = nullptr;
    unsigned char* m_end = nullptr;
    std::size_t m_count = 0;
    // The callable records, which Clear must destroy; the storage stays
    // for the next frame.
    std::vector<DeferredCommand*> m_callables;
};

}  // namespace mrth::render
