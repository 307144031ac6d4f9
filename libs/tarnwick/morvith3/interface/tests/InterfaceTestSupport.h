#pragma once
// Decoding builder-encoded interface files into fresh components.

#include <cstdint>
#include <vector>

#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::interfacetest {

constexpr std::int32_t Interface12File5 = (12 << 16) + 5;

enum class Format { Newer, Older };

// Decodes bytes (an exactly sized buffer, so ASan sees any over-read) into
// component; the decoder's answer.
inline bool Decode(Component& component, const std::vector<std::uint8_t>& bytes, Format format) {
    const auto buffer = test::MakeBuffer(bytes);
    return format == Format::Newer ? component.unpack(*buffer) : component.unpackLegacy(*buffer);
}

}  // namespace mrth::tarnwick::interfacetest
