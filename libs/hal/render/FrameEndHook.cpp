#include "hal/render/FrameEndHook.h"

#include "hal/render/RenderDevice.h"

namespace mrth::render {

FrameEndHook::FrameEndHook() {
    if (RenderDevice* const device = GetRenderDevice()) device->AddFrameEndHook(this);
}

FrameEndHook::~FrameEndHook() {
    if (!m_registered) return;
    if (RenderDevice* const device = GetRenderDevice()) device->RemoveFrameEndHook(this);
}

}  // namespace mrth::render
