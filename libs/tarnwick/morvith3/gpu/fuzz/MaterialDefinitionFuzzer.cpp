// Material definition records: the first byte is the encoding byte, as the
// provider reads it; 0 takes the standard decoder, others the extended one.
#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/gpu/TextureDefinition.h"
#include "tarnwick/morvith3/net/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    mrth::tarnwick::Buffer buffer(static_cast<std::uint64_t>(size));
    buffer.appendBytes(data, size);
    buffer.setPosition(1);
    mrth::tarnwick::TextureDefinition definition;
    const bool decoded =
        data[0] == 0 ? mrth::tarnwick::TextureDefinition::decode(buffer, definition)
                     : mrth::tarnwick::TextureDefinition::decodeExtended(buffer, definition);
    if (buffer.position() > size) __builtin_trap();
    if (decoded && (definition.addressModeU > 7 || definition.addressModeV > 7)) __builtin_trap();
    return 0;
}
