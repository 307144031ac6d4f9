#pragma once
// Brackets the process-wide registries of typed values for the life of the
// GPU renderer: made, it publishes the value codecs and value types that
// are not published yet; destroyed, it removes only what it published.
// Loading stage 70 and the client's shutdown bracket the same registries
// (publishing there keeps what is already published), so neither side
// takes away what the other still reads. Made and destroyed on the thread
// that makes and destroys the renderer, while no logic thread runs.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

class DornWorkerThread;
struct GameProfile;
struct LanguageRecord;

class EngineContext {
public:
    // worker, language and game are kept, never dereferenced here; the
    // renderer passes its (still empty) worker pointer.
    EngineContext(DornWorkerThread* worker, const LanguageRecord* language,
                  const GameProfile* game, std::int32_t value, std::int64_t wideValue,
                  std::span<const std::int32_t> values);
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    [[nodiscard]] DornWorkerThread* worker() const { return m_worker; }
    [[nodiscard]] const LanguageRecord* language() const { return m_language; }
    [[nodiscard]] const GameProfile* game() const { return m_game; }
    [[nodiscard]] std::int32_t value() const { return m_value; }
    [[nodiscard]] std::int64_t wideValue() const { return m_wideValue; }
    [[nodiscard]] std::span<const std::int32_t> values() const { return m_values; }
    // Whether this context published the codecs, and the value types.
    [[nodiscard]] bool ownsCodecs() const { return m_ownsCodecs; }
    [[nodiscard]] bool ownsValueTypes() const { return m_ownsValueTypes; }

private:
    DornWorkerThread* m_worker;
    const LanguageRecord* m_language;
    const GameProfile* m_game;
    std::int32_t m_value;
    std::int64_t m_wideValue;
    std::vector<std::int32_t> m_values;
    bool m_ownsCodecs = false;
    bool m_ownsValueTypes = false;
};

}  // namespace mrth::tarnwick
