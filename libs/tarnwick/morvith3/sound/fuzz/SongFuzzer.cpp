// Song records: the input as a whole record, converted to a MIDI file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mrth::ErrorStatus status;
    static_cast<void>(
        mrth::tarnwick::Song::decode(std::span<const std::uint8_t>(data, size), status));
    return 0;
}
