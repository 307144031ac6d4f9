// Texture records from the cache: decode any bytes, then read the fields
// back as the provider would.
#include <cstddef>
#include <cstdint>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/SceneTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mrth::tarnwick::Buffer buffer(static_cast<std::uint64_t>(size));
    buffer.appendBytes(data, size);
    buffer.setPosition(0);
    mrth::tarnwick::SceneTexture texture;
    mrth::ErrorStatus status;
    texture.decode(buffer, status);
    const std::size_t layers = texture.m_spriteIds.size();
    if (layers > mrth::tarnwick::SceneTexture::MaxLayers) __builtin_trap();
    if (layers > 0 &&
        (texture.m_layerColours.size() != layers || texture.m_blendValues.size() != layers - 1)) {
        __builtin_trap();
    }
    texture.animate(3);
    return 0;
}
