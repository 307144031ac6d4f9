// Any bytes as zone-update packets. The first byte chooses: 0-10 the body of
// that sub-kind (a single-update packet), 11 a batch (73), 12 a zone base
// (58), 13 a zone clear (28). The body sits in a buffer of its exact size, so
// a read past it is caught; a read body must not claim more than it holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/ZoneUpdateReader.h"

using mrth::tarnwick::Buffer;
using mrth::tarnwick::ZoneUpdate;
using mrth::tarnwick::ZoneUpdateReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0] % 14;
    Buffer body(size - 1);
    if (size > 1) std::memcpy(body.data(), data + 1, size - 1);
    body.setPosition(0);
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    if (selector < ZoneUpdate::KindCount) {
        ZoneUpdate update;
        if (ZoneUpdateReader::readBody(selector, body, 8, 16, update)) {
            if (update.x < 8 || update.x > 15 || update.y < 16 || update.y > 23) std::abort();
        }
    } else if (selector == 11) {
        std::vector<ZoneUpdate> updates;
        if (ZoneUpdateReader::readBatch(body, baseX, baseY, updates) && body.remaining() != 0) {
            std::abort();
        }
    } else if (selector == 12) {
        (void)ZoneUpdateReader::readZoneBase(body, baseX, baseY);
    } else {
        (void)ZoneUpdateReader::readZoneClear(body, baseX, baseY);
    }
    if (body.position() > size - 1) std::abort();
    return 0;
}
