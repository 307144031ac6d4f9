// Hostile interface files through both decoders: each input is decoded as
// the newer format and as the older one, into fresh components of a
// non-zero interface (so parent ids are offset). Every read is checked: a
// failure is an answer, never a read outside the file.
#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/net/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Buffer buffer(static_cast<std::uint64_t>(size));
    buffer.appendBytes(data, size);
    buffer.setPosition(0);
    Component newer((12 << 16) + 5);
    (void)newer.unpack(buffer);
    buffer.setPosition(0);
    Component older((12 << 16) + 5);
    (void)older.unpackLegacy(buffer);
    return 0;
}
