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
#include "testsupport/CapturedLog.h"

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

using CapturedLog = test::CapturedLog;

}  // namespace mrth::tarnwick::configtest
