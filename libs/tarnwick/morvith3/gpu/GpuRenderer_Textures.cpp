/*
 * Hands the texture archive to the shared definition provider, which loads everything from it.
 */
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/gpu/TextureDefinitionProvider.h"

namespace mrth::tarnwick {

void GpuRenderer::LoadTextureDefinitions(Archive& textures) {
    TextureDefinitionProvider::Shared().loadAll(textures);
}

}  // namespace mrth::tarnwick
