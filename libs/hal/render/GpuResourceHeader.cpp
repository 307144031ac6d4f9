/*
 * Reads the generation from the main context's state cache at each call; a missing device or main
 * context gives NoContextGeneration.
 */
#include "hal/render/GpuResourceHeader.h"

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

std::uint64_t CurrentGeneration() {
    const RenderDevice* const device = GetRenderDevice();
    const ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    return main != nullptr ? main->Gl().Generation() : NoContextGeneration;
}

}  // namespace mrth::render
