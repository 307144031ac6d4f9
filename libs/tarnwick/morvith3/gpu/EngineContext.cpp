/*
 * Publishes the value codecs and value types on construction, and on destruction takes down those
 * it found unpublished.
 */
#include "tarnwick/morvith3/gpu/EngineContext.h"

#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {

EngineContext::EngineContext(DornWorkerThread* worker, const LanguageRecord* language,
                             const GameProfile* game, std::int32_t value, std::int64_t wideValue,
                             std::span<const std::int32_t> values)
    : m_worker(worker),
      m_language(language),
      m_game(game),
      m_value(value),
      m_wideValue(wideValue),
      m_values(values.begin(), values.end()) {
    // Ownership has to be read before the init calls, which fill the registries. A single codec
    // already present means the whole set is not owned here.
    m_ownsCodecs = intCodec() == nullptr && longCodec() == nullptr && stringCodec() == nullptr &&
                   positionCodec() == nullptr;
    initVarTypeCodecs();
    m_ownsValueTypes = valueTypeCount() == 0;
    initVarTypeDefaults();
}

EngineContext::~EngineContext() {
    // The value types hold codec pointers: they go first.
    if (m_ownsValueTypes) destroyVarTypeDefaults();
    if (m_ownsCodecs) destroyVarTypeCodecs();
}

}  // namespace mrth::tarnwick
