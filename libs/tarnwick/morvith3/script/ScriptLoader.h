#pragma once
// Finds client scripts in the scripts archive: by id (file 0 of group id)
// and by trigger key (the group named by the key in decimal), through the
// script cache. A script that is missing or still downloading gives the
// empty handle (the archive has requested a pending group, so a later call
// can succeed). A malformed file gives the empty handle and is logged once
// per key.
//
// No locks: logic thread only.

#include <cstdint>
#include <unordered_set>

#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptCache.h"

namespace mrth::tarnwick {

class Archive;

class ScriptLoader {
public:
    ScriptLoader() = default;
    ScriptLoader(const ScriptLoader&) = delete;
    ScriptLoader& operator=(const ScriptLoader&) = delete;

    // The scripts archive (borrowed; null: nothing is found). A new archive
    // empties the cache.
    void setArchive(Archive* archive);
    Archive* archive() const { return m_archive; }

    ClientScriptHandle getClientScript(std::int32_t id) {
        if (ClientScriptHandle cached = m_cache.get(ClientScript::keyOfId(id))) return cached;
        return loadClientScript(id);
    }
    ClientScriptHandle getClientScriptByKey(std::int32_t triggerKey, std::int32_t trigger);
    // Tries trigger + id * 256, trigger - category * 256 - 768, trigger - 512.
    ClientScriptHandle findTriggerScript(std::int32_t trigger, std::int32_t id,
                                         std::int32_t category);

    ScriptCache& cache() { return m_cache; }

private:
    // getClientScript past the cache.
    ClientScriptHandle loadClientScript(std::int32_t id);
    ClientScriptHandle decodeAndCache(const class Buffer& file, std::int64_t key,
                                      std::int32_t trigger);

    Archive* m_archive = nullptr;
    ScriptCache m_cache;
    std::unordered_set<std::int64_t> m_refusedKeys;  // logged once each
};

}  // namespace mrth::tarnwick
