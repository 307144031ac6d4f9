#pragma once
// One definition type's getter: its config group, its archive and its
// cache. get(id) answers from the cache; on a miss it asks the archive for
// file id of the group (no key), builds the object (defaults, the record,
// post-processing; see DefinitionRecord.h), caches it and returns it. A
// record that runs out before its closing 0, or that its type refuses, is
// refused: the object is built from its defaults as if there were no file,
// and the first refusal of each type is logged.
//
// Each type keeps one store as a function-local static behind its getter
// and its archive setter. Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// Logs a refused record: "<type> <id> of group <group>: record cut short or
// malformed".
void logRefusedDefinition(const char* typeName, std::int32_t group, std::int32_t id);

template <class T>
class DefinitionStore {
public:
    DefinitionStore(std::int32_t group, std::uint32_t capacity, std::uint32_t bucketCount)
        : m_group(group), m_cache(capacity, bucketCount) {}
    DefinitionStore(const DefinitionStore&) = delete;
    DefinitionStore& operator=(const DefinitionStore&) = delete;

    // The archive the getter reads (null: none, every id answers as a
    // missing file). Definitions cached from an earlier archive are dropped.
    void setArchive(Archive* archive) {
        m_archive = archive;
        m_cache.clear();
    }
    Archive* archive() const { return m_archive; }
    std::int32_t group() const { return m_group; }

    std::shared_ptr<const T> get(std::int32_t id) {
        const std::uint64_t key = definitionKey(id);
        if (std::shared_ptr<const T> found = m_cache.find(key)) return found;

        std::shared_ptr<Buffer> record;
        const CacheResult& answer = m_archive != nullptr
                                        ? m_archive->getFile(record, m_group, id, nullptr, false)
                                        : CacheResult::NotFound;
        if (!record) {
            const MissingAnswer missing =
                answer == CacheResult::Pending ? answerWhenPending<T>() : answerWhenNotFound<T>();
            if (missing == MissingAnswer::Empty) return nullptr;
        }
        bool refused = false;
        std::shared_ptr<const T> object = buildDefinition<T>(id, record.get(), refused);
        if (refused) {
            ++m_refusedRecords;
            if (m_refusedRecords == 1) logRefusedDefinition(definitionTypeName<T>(), m_group, id);
        }
        return m_cache.insert(std::move(object), key);
    }

    DefCache<const T>& cache() { return m_cache; }
    // Records refused since the process started.
    std::uint64_t refusedRecords() const { return m_refusedRecords; }

private:
    std::int32_t m_group;
    Archive* m_archive = nullptr;
    DefCache<const T> m_cache;
    std::uint64_t m_refusedRecords = 0;
};

}  // namespace mrth::tarnwick
