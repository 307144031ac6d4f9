/*
 * Decides where a GL object may be deleted: at once on this thread, or later through the main
 * context's queue. ReleaseGlObject makes the choice from the calling thread, its current context
 * and the kind of object; DeleteGlObjectNow does the deleting and needs a suitable context
 * current. Deleting also clears the thread's state cache of the name, so that the cache does not
 * take a later object with the same name for the old one.
 */
#include "hal/render/GlRelease.h"

#include "core/ThreadRecord.h"
#include "hal/render/BufferInterface.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

// Framebuffers and vertex arrays are not shared between contexts.
bool SharedKind(GlObjectKind kind) {
    return kind != GlObjectKind::Framebuffer && kind != GlObjectKind::VertexArray;
}

void DeleteTexture(GLuint name) {
    if (gl.IsTexture(name) == GL_TRUE) gl.DeleteTextures(1, &name);
    // GL reuses names: a unit still caching this one would skip binding the
    // next texture that gets it.
    if (GlStateCache* const cache = ThreadGlCache()) {
        for (std::uint32_t unit = 0; unit < cache->UnitCount(); ++unit) {
            if (cache->UnitTexture(unit) == name) cache->BindTexture(GL_TEXTURE_2D, 0, unit);
        }
    }
}

void DeleteFramebuffer(GLuint name) {
    if (gl.IsFramebuffer == nullptr || gl.IsFramebuffer(name) != GL_TRUE) return;
    GlStateCache* const cache = ThreadGlCache();
    // Unbinds through the cache before deleting: GL drops the binding of a deleted framebuffer by
    // itself, and the cache would not notice.
    if (cache != nullptr && cache->BoundFramebuffer() == name) cache->BindRenderTarget(nullptr);
    gl.DeleteFramebuffers(1, &name);
}

void DeleteVertexArray(GLuint name) {
    if (gl.DeleteVertexArrays == nullptr) return;
    GlStateCache* const cache = ThreadGlCache();
    if (cache != nullptr && cache->BoundVertexArray() == name && gl.IsVertexArray(name)) {
        cache->BindVertexArray();
    }
    gl.DeleteVertexArrays(1, &name);
}

}  // namespace

// Without a device the question goes to the SDL layer, so objects that outlive the device can
// still be released on a thread with a context.
bool ThreadHasGlContext() {
    const RenderDevice* const device = GetRenderDevice();
    os::OsGlContextLayer& layer =
        device != nullptr ? device->ContextLayer() : os::SdlGlContextLayer();
    return layer.CurrentContext() != nullptr;
}

void DeleteGlObjectNow(const GlRelease& release) {
    // The handle holds either an object name or a GLsync pointer. This narrowed value is for the
    // named kinds; the Sync case converts the full handle again.
    const auto name = static_cast<GLuint>(release.handle);
    switch (release.kind) {
        case GlObjectKind::Buffer:
            BufferInterface::DeleteNow(name, release.target, release.persistentlyMapped);
            break;
        case GlObjectKind::Texture:
            DeleteTexture(name);
            break;
        case GlObjectKind::Framebuffer:
            DeleteFramebuffer(name);
            break;
        case GlObjectKind::VertexArray:
            DeleteVertexArray(name);
            break;
        case GlObjectKind::Program:
            if (gl.IsProgram(name) == GL_TRUE) gl.DeleteProgram(name);
            break;
        case GlObjectKind::Shader:
            if (gl.IsShader != nullptr && gl.IsShader(name) == GL_TRUE) gl.DeleteShader(name);
            break;
        case GlObjectKind::Sync: {
            const auto sync = reinterpret_cast<GLsync>(release.handle);
            if (gl.IsSync != nullptr && gl.IsSync(sync) == GL_TRUE) gl.DeleteSync(sync);
            break;
        }
    }
}

void ReleaseGlObject(GlRelease release) {
    if (release.handle == 0) return;
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    // The render thread replays the commands, so it deletes directly instead of queueing to
    // itself.
    if (main != nullptr && device->IsRenderThread()) {
        DeleteGlObjectNow(release);
        return;
    }
    const bool ownContext = ThreadHasGlContext();
    const bool shared = SharedKind(release.kind);
    if (main != nullptr && main->IsThreaded()) {
        // The main thread's work is recorded: its releases follow the uses
        // it recorded. Other threads with a context keep their own objects.
        if (shared && ownContext && !IsMainThread()) {
            DeleteGlObjectNow(release);
        } else {
            main->QueueRelease(release);
        }
        return;
    }
    // A framebuffer made on this thread's own context goes there too; vertex
    // arrays are the main context's.
    if (ownContext && (release.kind != GlObjectKind::VertexArray || main == nullptr)) {
        DeleteGlObjectNow(release);
        return;
    }
    // Reached with neither a context here nor a main context, the release is dropped, as there is
    // nowhere to run it.
    if (main != nullptr) main->QueueRelease(release);
}

}  // namespace mrth::render
