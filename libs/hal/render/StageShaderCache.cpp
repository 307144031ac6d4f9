/*
 * Finds or creates shared stages in a vector sorted by hash: a binary search for the hash, then a
 * scan of the entries that share it. GetOrCreate scans by text, whereas Remove and Release go
 * through Find, which scans by stage address. Find and HashRange take no lock themselves and run
 * under the one their caller holds.
 */
#include "hal/render/StageShaderCache.h"

#include <algorithm>

namespace mrth::render {
namespace {

// Returns the first entry with the hash and the position past the last. With hashes 3, 7, 7, 9,
// key 7 gives positions 1 and 3; key 8 gives 3 twice, an empty range at the place where 8 belongs.
template <typename Entry>
auto HashRange(std::vector<Entry>& entries, std::uint32_t hash) {
    const auto below = [](const Entry& entry, std::uint32_t key) { return entry.hash < key; };
    const auto above = [](std::uint32_t key, const Entry& entry) { return key < entry.hash; };
    return std::make_pair(std::lower_bound(entries.begin(), entries.end(), hash, below),
                          std::upper_bound(entries.begin(), entries.end(), hash, above));
}

}  // namespace

StageShaderCache::StageShaderCache(StageKind kind, std::size_t reserved) : m_kind(kind) {
    m_entries.reserve(reserved);
}

StageShaderCache::Lookup StageShaderCache::GetOrCreate(std::uint32_t hash,
                                                       const std::string& text) {
    const std::lock_guard lock(m_mutex);
    const auto [first, last] = HashRange(m_entries, hash);
    for (auto at = first; at != last; ++at) {
        if (at->stage->Source() == text) return {false, at->stage};
    }
    auto stage = std::make_shared<StageShader>(m_kind, text);
    // Inserting at the end of the range keeps the list sorted by hash, which both binary searches
    // rely on.
    m_entries.insert(last, Entry{hash, stage});
    return {true, std::move(stage)};
}

std::vector<StageShaderCache::Entry>::iterator StageShaderCache::Find(std::uint32_t hash,
                                                                      const StageShader* stage) {
    const auto [first, last] = HashRange(m_entries, hash);
    const auto at = std::find_if(first, last,
                                 [stage](const Entry& entry) { return entry.stage.get() == stage; });
    return at != last ? at : m_entries.end();
}

void StageShaderCache::Remove(std::uint32_t hash, const StageShader* stage) {
    const std::lock_guard lock(m_mutex);
    const auto at = Find(hash, stage);
    if (at != m_entries.end()) m_entries.erase(at);
}

// The caller's pointer is null after the call. A null reference matches no entry.
void StageShaderCache::Release(std::uint32_t hash, std::shared_ptr<StageShader>& reference) {
    // The last reference goes after the mutex is let go: it deletes the
    // GL shader.
    const std::shared_ptr<StageShader> dropped = std::move(reference);
    const std::lock_guard lock(m_mutex);
    const auto at = Find(hash, dropped.get());
    // Held by the entry and by dropped only: no program uses it any more.
    if (at != m_entries.end() && at->stage.use_count() == 2) m_entries.erase(at);
}

std::size_t StageShaderCache::Size() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace mrth::render
