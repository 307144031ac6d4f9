/*
 * Keeps a toolkit, a rasteriser and a scene renderer on one pixel array; resize swaps the array
 * under the first two, and the scene renderer draws through the rasteriser. The two shared
 * instances are built at their first use and start without pixels.
 */
#include "tarnwick/morvith3/scene/OffscreenSoftwareRenderer.h"

#include <memory>

namespace mrth::tarnwick {

// Each member takes its argument from the one before, so their order in the class must stay.
OffscreenSoftwareRenderer::OffscreenSoftwareRenderer()
    : m_toolkit({}, 0, 0), m_rasteriser(m_toolkit.Raster(), 0, 0), m_scene(m_rasteriser) {}

void OffscreenSoftwareRenderer::resize(std::int32_t width, std::int32_t height) {
    // Multiplied in 64 bits, since 65536 x 65536 would wrap in 32. One bad side empties both: -5 x
    // 10 becomes 0 x 0.
    const std::int64_t count =
        width > 0 && height > 0 ? std::int64_t{width} * std::int64_t{height} : 0;
    const std::int32_t w = count > 0 ? width : 0;
    const std::int32_t h = count > 0 ? height : 0;
    SharedArray<std::uint32_t> pixels =
        SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(count));
    // The toolkit comes first because the next line moves the handle away.
    m_toolkit.Init(pixels, w, h);
    m_rasteriser.setTarget(std::move(pixels), w, h);
}

OffscreenSoftwareRenderer& OffscreenSoftwareRenderer::iconInstance() {
    static OffscreenSoftwareRenderer instance;
    return instance;
}

OffscreenSoftwareRenderer& OffscreenSoftwareRenderer::worldMapInstance() {
    // On the heap: the map squares' images are large.
    static const std::unique_ptr<OffscreenSoftwareRenderer> instance =
        std::make_unique<OffscreenSoftwareRenderer>();
    return *instance;
}

}  // namespace mrth::tarnwick
