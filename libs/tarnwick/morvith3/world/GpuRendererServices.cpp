/*
 * Passes the textures archive straight on to GpuRenderer and keeps no state.
 */
#include "tarnwick/morvith3/world/GpuRendererServices.h"

#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {

void GpuRendererServices::takeTexturesArchive(Archive& textures) {
    GpuRenderer::LoadTextureDefinitions(textures);
}

}  // namespace mrth::tarnwick
