#include "tarnwick/morvith3/world/AudioServices.h"

#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {

void AudioServices::setupOutput(std::int32_t, bool) {
    // The device runs at 22050 Hz stereo whatever the players ask; without
    // one the output logs its line and the client runs silent.
    if (GpuRenderer* const renderer = GpuRenderer::Instance())
        static_cast<void>(renderer->Audio().Start());
}

void AudioServices::stopPlayers() {
    if (GpuRenderer* const renderer = GpuRenderer::Instance()) renderer->Audio().Stop();
}

}  // namespace mrth::tarnwick
