#include "tarnwick/morvith3/cache/GroupFiles.h"

#include <cstddef>
#include <memory>
#include <span>

#include "heap/ThreadHeap.h"
#include "tarnwick/morvith3/cache/GroupLayout.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t StoreAlignment = 16;

// The files' Buffers and their gathered bytes, which follow it in the
// allocation made by TrailingAllocator.
struct FileStore {
    std::shared_ptr<Buffer> source;  // the decoded data the files view, if they do
    Buffer* files = nullptr;
    std::uint32_t count = 0;  // Buffers made so far

    FileStore() = default;
    ~FileStore() { std::destroy_n(files, count); }
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;
};

// Gives allocate_shared one block from the calling thread's pools (or the
// heap) with trailing bytes after what it asked for; where they start goes
// to *trailing. Any thread may free the block.
template <class T>
class TrailingAllocator {
public:
    using value_type = T;

    TrailingAllocator(std::size_t trailingBytes, unsigned char** trailing) noexcept
        : m_trailingBytes(trailingBytes), m_trailing(trailing) {}
    template <class U>
    TrailingAllocator(const TrailingAllocator<U>& other) noexcept
        : m_trailingBytes(other.m_trailingBytes), m_trailing(other.m_trailing) {}

    T* allocate(std::size_t count) {
        const std::size_t head =
            (count * sizeof(T) + StoreAlignment - 1) / StoreAlignment * StoreAlignment;
        auto* const block =
            static_cast<unsigned char*>(PoolAllocate(head + m_trailingBytes, 0, StoreAlignment));
        *m_trailing = block + head;
        return reinterpret_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { PoolFree(block); }

    template <class U>
    bool operator==(const TrailingAllocator<U>&) const noexcept {
        return true;
    }

private:
    template <class U>
    friend class TrailingAllocator;
    std::size_t m_trailingBytes;
    unsigned char** m_trailing;
};

}  // namespace

bool GroupFiles::split(const std::shared_ptr<Buffer>& decoded, std::uint32_t fileCount,
                       std::vector<std::shared_ptr<Buffer>>& files) {
    files.clear();
    const std::span<const std::uint8_t> data(decoded->data(), decoded->readableEnd());
    std::vector<std::uint64_t> lengths;
    if (!GroupLayout::measure(data, fileCount, lengths)) return false;

    // One chunk (or none: every file empty) lays each file out in one run,
    // in order: the files view the data where they are.
    const bool inPlace = data.back() <= 1;
    std::uint64_t gatheredBytes = 0;
    if (!inPlace) {
        for (const std::uint64_t length : lengths) gatheredBytes += length;
    }
    const std::uint64_t buffersBytes = std::uint64_t{fileCount} * sizeof(Buffer);
    unsigned char* trailing = nullptr;
    const auto store = std::allocate_shared<FileStore>(TrailingAllocator<FileStore>(
        static_cast<std::size_t>(buffersBytes + gatheredBytes), &trailing));
    store->files = reinterpret_cast<Buffer*>(trailing);

    std::uint8_t* bytes = nullptr;
    if (inPlace) {
        store->source = decoded;
        bytes = decoded->data();
    } else {
        bytes = trailing + buffersBytes;
    }
    std::vector<std::uint8_t*> destinations;
    if (!inPlace) destinations.reserve(fileCount);
    files.reserve(fileCount);
    for (std::uint32_t file = 0; file < fileCount; ++file) {
        Buffer* const view =
            ::new (store->files + file) Buffer(bytes, lengths[file], Buffer::BorrowedBytes{});
        ++store->count;
        if (!inPlace) destinations.push_back(bytes);
        bytes += lengths[file];
        files.emplace_back(store, view);
    }
    if (!inPlace) GroupLayout::gather(data, fileCount, destinations);
    return true;
}

}  // namespace mrth::tarnwick
