/*
 * Takes a destroyed resource off the render device's registry, provided it is registered and a
 * device exists.
 */
#include "hal/render/DeviceResource.h"

#include "hal/render/RenderDevice.h"

namespace mrth::render {

DeviceResource::~DeviceResource() {
    if (m_registered) {
        if (RenderDevice* const device = GetRenderDevice()) device->UnregisterResource(this);
        m_registered = false;
    }
}

}  // namespace mrth::render
