/*
 * Orders work between GL contexts through one value, sync, which holds a GL sync object or the
 * marker 1. Insert sets it, and WaitAndDelete and Delete choose their path by it; both leave it 0,
 * so a second call does no harm.
 */
#include "hal/render/GpuFence.h"

#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GpuResourceHeader.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

constexpr std::uintptr_t FlushOnlyFence = 1;

bool HasSyncObjects() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->Caps().fenceSyncs && gl.FenceSync != nullptr;
}

GLsync AsSync(std::uintptr_t value) {
    return reinterpret_cast<GLsync>(value);
}

}  // namespace

bool GpuFence::Insert() {
    generation = CurrentGeneration();
    if (HasSyncObjects()) {
        const GLsync created = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // On failure sync keeps its earlier value, though generation is already restamped.
        if (created == nullptr) return false;
        sync = reinterpret_cast<std::uintptr_t>(created);
    } else {
        sync = FlushOnlyFence;
    }
    // An unflushed fence might never reach the GPU, leaving another context waiting on it.
    gl.Flush();
    return true;
}

void GpuFence::WaitAndDelete() {
    if (sync == 0) return;
    if (sync != FlushOnlyFence && HasSyncObjects()) {
        // The wait is queued in the GL server; the calling thread does not block here.
        gl.WaitSync(AsSync(sync), 0, GL_TIMEOUT_IGNORED);
    } else {
        gl.Flush();
    }
    Delete();
}

void GpuFence::Delete() {
    if (sync != 0 && sync != FlushOnlyFence && HasSyncObjects()) {
        GlRelease release;
        release.kind = GlObjectKind::Sync;
        release.handle = sync;
        ReleaseGlObject(release);
    }
    sync = 0;
}

}  // namespace mrth::render
