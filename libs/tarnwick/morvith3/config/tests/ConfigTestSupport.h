#pragma once
// Helpers of the definition tests: records in buffers of exactly their
// size (so ASan catches any read past them), the getters pointed at an
// archive for the length of a test, and a log sink that keeps lines.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LogManager.h"
#include "core/LogSink.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarClientType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::configtest {

using Bytes = std::vector<std::uint8_t>;

inline std::shared_ptr<Buffer> Record(const Bytes& bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

// The object a getter builds from these bytes (refused tells whether the
// record was refused).
template <class T>
std::shared_ptr<T> Decode(const Bytes& bytes, bool& refused, std::int32_t id = 0) {
    const auto record = Record(bytes);
    return buildDefinition<T>(id, record.get(), refused);
}

// The getters that need no archive but the config archive (the others
// get none).
inline void SetConfigArchive(Archive* config) {
    setParamTypeArchive(config);
    setVarBitTypeArchive(config);
    setVarPlayerTypeArchive(config);
    setVarClientTypeArchive(config);
    setVarClientStringTypeArchive(config);
    setIdentKitTypeArchives(config, nullptr);
    setSpotAnimTypeArchives(config, nullptr);
    setHitsplatTypeArchives(config, nullptr, nullptr);
    setHealthBarTypeArchives(config, nullptr);
}

// Every getter of this library reads the archive until the scope ends.
class ScopedConfigArchive {
public:
    explicit ScopedConfigArchive(Archive& config) { SetConfigArchive(&config); }
    ~ScopedConfigArchive() { SetConfigArchive(nullptr); }
    ScopedConfigArchive(const ScopedConfigArchive&) = delete;
    ScopedConfigArchive& operator=(const ScopedConfigArchive&) = delete;
};

// Keeps every log line written while it lives.
class CapturedLog final : public LogSink {
public:
    static std::shared_ptr<CapturedLog> Attach() {
        auto sink = std::make_shared<CapturedLog>();
        LogManager::Instance().AddSink(sink);
        LogManager::Instance().SetEnabled(true);
        return sink;
    }
    static void Detach(const std::shared_ptr<CapturedLog>& sink) {
        LogManager::Instance().SetEnabled(false);
        LogManager::Instance().RemoveSink(sink);
    }
    void Write(std::string_view text, int) override { lines.emplace_back(text); }
    std::size_t Count(std::string_view part) const {
        std::size_t count = 0;
        for (const std::string& line : lines) count += line.find(part) != std::string::npos;
        return count;
    }

    std::vector<std::string> lines;
};

}  // namespace mrth::tarnwick::configtest
