// Sound-effect records: the input as a whole record, decoded and, when it
// is accepted, synthesised and mixed into its RawSound.
#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The buffer only reads the bytes.
    mrth::tarnwick::Buffer file(const_cast<std::uint8_t*>(data), size,
                                mrth::tarnwick::Buffer::BorrowedBytes{});
    const auto effect = mrth::tarnwick::SoundEffect::Decode(file);
    if (effect) static_cast<void>(effect->ToRawSound());
    return 0;
}
