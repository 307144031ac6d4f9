#pragma once
// Helpers of the world-map tests: records in buffers of exactly their size
// (so ASan catches any read past them), every prefix of a record, and
// images against their committed golden PNGs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth::tarnwick::worldmaptest {

using Bytes = std::vector<std::uint8_t>;

inline std::shared_ptr<Buffer> Record(const Bytes& bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

inline Bytes Prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// The ARGB pixels against golden/NAME; MRTH_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGolden(const std::string& name, std::int32_t width, std::int32_t height,
                         const std::vector<std::uint32_t>& pixels) {
    EXPECT_EQ(test::WorldMapImageAgainstGolden(
                  std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/worldmap/tests/golden/" +
                      name,
                  {width, height, pixels}),
              "");
}

}  // namespace mrth::tarnwick::worldmaptest
