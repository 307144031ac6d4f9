/*
 * Two ways of naming a script, by id and by trigger key, end in the same steps: fetch the file
 * from the archive, decode it, and put it in the shared cache under a 64-bit key. Every failure on
 * that path returns the empty handle and leaves the cache without an entry, so the next call tries
 * again. The trigger search builds on the key lookup and returns its first hit.
 */
#include "tarnwick/morvith3/script/ScriptLoader.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

void ScriptLoader::setArchive(Archive* archive) {
    // The cached scripts came from the old archive, so they go when it changes. Setting the same
    // archive again keeps them.
    if (archive != m_archive) m_cache.clear();
    m_archive = archive;
}

ClientScriptHandle ScriptLoader::decodeAndCache(const Buffer& file, std::int64_t key,
                                                std::int32_t trigger) {
    const std::uint64_t end = file.readableEnd();
    std::string error;
    std::shared_ptr<ClientScript> script =
        ClientScript::decode({file.data(), static_cast<std::size_t>(end)}, error);
    if (!script) {
        // insert reports true only for a new key, so repeated attempts on a bad file log one line.
        if (m_refusedKeys.insert(key).second) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "client script %" PRId64 " refused: %s", key, error.c_str());
        }
        return nullptr;
    }
    // Key and trigger are set before the put, because the move gives up this pointer.
    script->key = key;
    script->trigger = trigger;
    return m_cache.put(key, std::move(script));
}

ClientScriptHandle ScriptLoader::loadClientScript(std::int32_t id) {
    const std::int64_t key = ClientScript::keyOfId(id);
    if (m_archive == nullptr || id < 0) return nullptr;
    std::shared_ptr<Buffer> file;
    if (m_archive->getFile(file, id, 0, nullptr, false) != CacheResult::Ready || !file)
        return nullptr;
    return decodeAndCache(*file, key, 0);
}

ClientScriptHandle ScriptLoader::getClientScriptByKey(std::int32_t triggerKey,
                                                      std::int32_t trigger) {
    const std::int64_t key = ClientScript::keyOfTriggerKey(triggerKey);
    if (ClientScriptHandle cached = m_cache.get(key)) return cached;
    if (m_archive == nullptr) return nullptr;
    // The longest 32-bit value, -2147483648, needs 11 characters and the terminator, so 16 bytes
    // hold any key.
    char name[16];
    std::snprintf(name, sizeof name, "%i", triggerKey);
    const std::int32_t group = m_archive->getGroupId(name);
    if (group == -1) return nullptr;
    std::shared_ptr<Buffer> file;
    if (m_archive->getFileFlat(file, group, false) != CacheResult::Ready || !file) return nullptr;
    return decodeAndCache(*file, key, trigger);
}

// Goes from the most specific key to the most general. With trigger 10, id 5 and category 2 it
// tries 1290, then -1270, then -502.
ClientScriptHandle ScriptLoader::findTriggerScript(std::int32_t trigger, std::int32_t id,
                                                   std::int32_t category) {
    // In 32-bit wrap-around arithmetic, as the keys are stored.
    const auto keyOf = [trigger](std::int64_t offset) {
        // Unsigned sums wrap where signed ones would be undefined. The offset is 64-bit, so
        // neither -3 - category nor the multiplication by 256 can overflow.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(trigger) +
                                         static_cast<std::uint32_t>(offset * 256));
    };
    if (ClientScriptHandle script = getClientScriptByKey(keyOf(id), trigger)) return script;
    if (ClientScriptHandle script =
            getClientScriptByKey(keyOf(-3 - static_cast<std::int64_t>(category)), trigger))
        return script;
    // This is offset -2, the key that category -1 also gives in the step before.
    return getClientScriptByKey(trigger - 512, trigger);
}

}  // namespace mrth::tarnwick
