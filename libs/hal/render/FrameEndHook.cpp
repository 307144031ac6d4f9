/*
 * Looks the device up afresh on each join and leave and keeps no pointer to it, so a hook
 * destroyed when no device is left simply skips the removal.
 */
#include "hal/render/FrameEndHook.h"

#include "hal/render/RenderDevice.h"

namespace mrth::render {

FrameEndHook::FrameEndHook(HookRegistration registration) {
    if (registration == HookRegistration::Now) JoinFrameEndHooks();
}

FrameEndHook::~FrameEndHook() {
    LeaveFrameEndHooks();
}

void FrameEndHook::JoinFrameEndHooks() {
    if (RenderDevice* const device = GetRenderDevice()) device->AddFrameEndHook(this);
}

void FrameEndHook::LeaveFrameEndHooks() {
    if (RenderDevice* const device = GetRenderDevice()) device->RemoveFrameEndHook(this);
}

}  // namespace mrth::render
