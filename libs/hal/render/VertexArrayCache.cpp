/*
 * Shares vertex array handles between draws whose bindings give equal keys. Acquire builds a key
 * from the binding, finds or adds its handle under the map mutex and binds it. Destroyed buffers
 * are only noted in sorted lists when they are reported; the next Sweep matches those lists
 * against the keys and deletes the GL objects concerned. The map and the lists have separate
 * mutexes, and where both are needed the list mutex is taken first.
 */
#include "hal/render/VertexArrayCache.h"

#include <algorithm>
#include <functional>

#include "hal/render/ApplicationTime.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {
namespace {

// Keeps the list sorted and free of duplicates, which the binary search in ContainsSorted relies
// on. std::less also gives unrelated pointers a total order, which a plain < does not promise.
template <typename T>
void InsertSorted(std::vector<T>& list, T value) {
    const auto at = std::lower_bound(list.begin(), list.end(), value, std::less<T>());
    if (at == list.end() || *at != value) list.insert(at, value);
}

template <typename T>
bool ContainsSorted(const std::vector<T>& list, T value) {
    return std::binary_search(list.begin(), list.end(), value, std::less<T>());
}

}  // namespace

// Each list stops at its first empty slot: with buffers in slots 0 and 2 only, the key holds just
// slot 0. Buffers and names are counted separately, so the two counts may differ.
VertexArrayKey VertexArrayKey::Of(const VertexInputBinding& binding) {
    VertexArrayKey key;
    key.indexBuffer = binding.IndexBuffer();
    while (key.vertexBufferCount < VertexStreamSlots &&
           binding.VertexBuffer(key.vertexBufferCount) != nullptr) {
        key.vertexBuffers[key.vertexBufferCount] = binding.VertexBuffer(key.vertexBufferCount);
        ++key.vertexBufferCount;
    }
    // Without an index buffer the name is fixed at 0, so a leftover name cannot split equal
    // bindings into two entries.
    key.indexName = key.indexBuffer != nullptr ? binding.IndexName() : 0;
    while (key.vertexNameCount < VertexStreamSlots &&
           binding.VertexName(key.vertexNameCount) != 0) {
        key.vertexNames[key.vertexNameCount] = binding.VertexName(key.vertexNameCount);
        ++key.vertexNameCount;
    }
    key.layoutHash = binding.Layout() != nullptr ? binding.Layout()->Hash() : 0;
    return key;
}

// Has to stay a strict weak ordering over every field that tells bindings apart, or the map would
// mix up entries. Names decide only when the buffer lists are equal; a list {A} sorts before {A,
// B}.
bool VertexArrayKey::operator<(const VertexArrayKey& other) const {
    const std::less<const GpuBuffer*> before;
    if (indexBuffer != other.indexBuffer) return before(indexBuffer, other.indexBuffer);
    if (indexName != other.indexName) return indexName < other.indexName;
    if (layoutHash != other.layoutHash) return layoutHash < other.layoutHash;
    const auto* const buffers = vertexBuffers.data();
    const auto* const otherBuffers = other.vertexBuffers.data();
    if (!std::equal(buffers, buffers + vertexBufferCount, otherBuffers,
                    otherBuffers + other.vertexBufferCount)) {
        return std::lexicographical_compare(buffers, buffers + vertexBufferCount, otherBuffers,
                                            otherBuffers + other.vertexBufferCount, before);
    }
    return std::lexicographical_compare(vertexNames.data(), vertexNames.data() + vertexNameCount,
                                        other.vertexNames.data(),
                                        other.vertexNames.data() + other.vertexNameCount);
}

VertexArrayCache::VertexArrayCache() {
    SetDestroyedBufferListener(this);
}

VertexArrayCache::~VertexArrayCache() {
    // A cache made later may have registered itself since, and its registration must stay.
    if (GetDestroyedBufferListener() == this) SetDestroyedBufferListener(nullptr);
    const std::lock_guard lock(m_mapMutex);
    // Handles can outlive the cache in the hands of others, so dropping the references alone would
    // not delete their GL objects.
    for (auto& entry : m_entries) entry.second->Delete();
}

std::shared_ptr<VertexArrayHandle> VertexArrayCache::Find(const VertexInputBinding& binding) {
    const VertexArrayKey key = VertexArrayKey::Of(binding);
    const std::lock_guard lock(m_mapMutex);
    const auto found = m_entries.find(key);
    return found != m_entries.end() ? found->second : nullptr;
}

std::shared_ptr<VertexArrayHandle> VertexArrayCache::Acquire(const VertexInputBinding& binding,
                                                             GlStateCache& state) {
    const VertexArrayKey key = VertexArrayKey::Of(binding);
    std::shared_ptr<VertexArrayHandle> handle;
    {
        const std::lock_guard lock(m_mapMutex);
        // One search serves both cases: lower_bound gives the match or the place where the new
        // entry belongs, which then serves as the insertion hint.
        auto at = m_entries.lower_bound(key);
        if (at == m_entries.end() || key < at->first) {
            at = m_entries.emplace_hint(at, key, MakeVertexArrayHandle());
        }
        handle = at->second;
    }
    // Bound after the map mutex is released, so Find on another thread does not wait for GL. The
    // local reference keeps use_count above 1 meanwhile.
    handle->Bind(state);
    return handle;
}

void VertexArrayCache::Sweep() {
    // The idle test is strict: a handle last used at 5 s stays at 15 s and goes at the first sweep
    // after that. One that is also held elsewhere stays whatever its age.
    const float now = ApplicationSeconds();
    {
        const std::lock_guard lock(m_mapMutex);
        for (auto at = m_entries.begin(); at != m_entries.end();) {
            const VertexArrayHandle& handle = *at->second;
            // Dropping the cache's reference deletes the GL object.
            if (handle.LastUseSeconds() + MaxIdleSeconds < now && at->second.use_count() == 1) {
                at = m_entries.erase(at);
            } else {
                ++at;
            }
        }
    }

    // Held until the lists are cleared, so a buffer reported during the sweep waits for the next
    // one instead of being cleared unapplied.
    const std::lock_guard listLock(m_listMutex);
    if (m_destroyedIndexNames.empty() && m_destroyedVertexNames.empty() &&
        m_destroyedIndexBuffers.empty() && m_destroyedVertexBuffers.empty()) {
        return;
    }
    {
        const std::lock_guard lock(m_mapMutex);
        for (auto& entry : m_entries) {
            if (UsesDestroyedBuffer(entry.first)) entry.second->Delete();
        }
    }
    // Applied: the names may come back on new buffers, whose arrays must
    // not be deleted at a later sweep.
    m_destroyedIndexNames.clear();
    m_destroyedVertexNames.clear();
    m_destroyedIndexBuffers.clear();
    m_destroyedVertexBuffers.clear();
}

// The caller holds m_listMutex. A match on either the name or the object is enough. Index names
// are tested only when the key has an index buffer, as 0 otherwise means none.
bool VertexArrayCache::UsesDestroyedBuffer(const VertexArrayKey& key) const {
    if (key.indexBuffer != nullptr && (ContainsSorted(m_destroyedIndexNames, key.indexName) ||
                                       ContainsSorted(m_destroyedIndexBuffers, key.indexBuffer))) {
        return true;
    }
    for (std::uint32_t i = 0; i < key.vertexNameCount; ++i) {
        if (ContainsSorted(m_destroyedVertexNames, key.vertexNames[i])) return true;
    }
    for (std::uint32_t i = 0; i < key.vertexBufferCount; ++i) {
        if (ContainsSorted(m_destroyedVertexBuffers, key.vertexBuffers[i])) return true;
    }
    return false;
}

void VertexArrayCache::Purge() {
    const std::lock_guard lock(m_mapMutex);
    for (auto& entry : m_entries) entry.second->Delete();
    // Entries still held elsewhere stay in the map without a GL object, and their next Bind makes
    // a new one.
    std::erase_if(m_entries, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void VertexArrayCache::NoteDestroyedVertexBuffer(std::uint32_t name, const GpuBuffer* buffer) {
    const std::lock_guard lock(m_listMutex);
    InsertSorted(m_destroyedVertexNames, name);
    InsertSorted(m_destroyedVertexBuffers, buffer);
}

void VertexArrayCache::NoteDestroyedIndexBuffer(std::uint32_t name, const GpuBuffer* buffer) {
    const std::lock_guard lock(m_listMutex);
    InsertSorted(m_destroyedIndexNames, name);
    InsertSorted(m_destroyedIndexBuffers, buffer);
}

std::size_t VertexArrayCache::Size() const {
    const std::lock_guard lock(m_mapMutex);
    return m_entries.size();
}

std::size_t VertexArrayCache::DestroyedVertexBufferCount() const {
    const std::lock_guard lock(m_listMutex);
    return m_destroyedVertexBuffers.size();
}

}  // namespace mrth::render
