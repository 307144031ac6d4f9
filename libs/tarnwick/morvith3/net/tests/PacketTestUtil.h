#pragma once
// Helpers of the client packet tests: the cipher every test seeds the same
// way, and a log sink that keeps the lines.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsaacRandom.h"
#include "core/LogManager.h"
#include "core/LogSink.h"

namespace mrth::tarnwick::test {

// Client packet types of each variable-length kind.
inline constexpr int ByteLengthType = 4;    // VariableByte
inline constexpr int ShortLengthType = 55;  // VariableShort

// A stream seeded with the given words.
inline std::unique_ptr<IsaacRandom> SeededCipher(const std::array<std::uint32_t, 4>& seeds) {
    auto cipher = std::make_unique<IsaacRandom>();
    cipher->Init(seeds);
    return cipher;
}

// The published all-zero seed.
inline std::unique_ptr<IsaacRandom> ZeroSeededCipher() {
    return SeededCipher({});
}

// Keeps the log lines written while it exists.
class ScopedLogRecorder {
public:
    ScopedLogRecorder() {
        LogManager::Instance().AddSink(m_sink);
        LogManager::Instance().SetEnabled(true);
    }
    ~ScopedLogRecorder() {
        LogManager::Instance().SetEnabled(false);
        LogManager::Instance().RemoveSink(m_sink);
    }
    ScopedLogRecorder(const ScopedLogRecorder&) = delete;
    ScopedLogRecorder& operator=(const ScopedLogRecorder&) = delete;

    bool Holds(std::string_view part) const {
        for (const std::string& line : m_sink->lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t LineCount() const { return m_sink->lines.size(); }

private:
    struct Sink final : LogSink {
        void Write(std::string_view text, int) override { lines.emplace_back(text); }
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> m_sink = std::make_shared<Sink>();
};

}  // namespace mrth::tarnwick::test
