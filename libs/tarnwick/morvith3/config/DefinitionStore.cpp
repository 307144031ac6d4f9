/*
 * Writes the log line for a refused record; DefinitionStore::get calls it only at the first
 * refusal of each type.
 */
#include "tarnwick/morvith3/config/DefinitionStore.h"

#include "core/LogManager.h"

namespace mrth::tarnwick {

void logRefusedDefinition(const char* typeName, std::int32_t group, std::int32_t id) {
    LogManager::Instance().Log(
        0, 3, __FILE__, __LINE__,
        "%s %d of group %d: record cut short or malformed; built from its defaults", typeName, id,
        group);
}

}  // namespace mrth::tarnwick
