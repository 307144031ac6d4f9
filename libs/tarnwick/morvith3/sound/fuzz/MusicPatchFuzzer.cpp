// Patch records: the input as a whole record of the music-patch archive.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mrth::ErrorStatus status;
    static_cast<void>(
        mrth::tarnwick::MusicPatch::decode(std::span<const std::uint8_t>(data, size), status));
    return 0;
}
