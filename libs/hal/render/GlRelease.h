#pragma once
// Deleting GL objects from any thread. A thread without a GL context must
// not call GL at all, and objects that belong to one context (framebuffers,
// vertex arrays) must go on that context, so every owner of a GL name hands
// it here when it lets go:
//
// - on the main context's owner thread it is deleted at once;
// - with a main context on a render thread of its own, the release is
//   recorded for the render thread, which deletes it at the end of the
//   frame being recorded (after that frame's uses of it), or before it lets
//   its context go; a thread with a GL context of its own (not the main
//   thread, which records its frames) deletes shared objects at once;
// - with a main context run directly, a thread with a context of its own
//   deletes shared objects at once, and anything else is queued for the
//   owner thread, which deletes it at its next frame end or teardown;
// - with no context anywhere, nothing is called: the object went with its
//   context.

#include <cstdint>

namespace mrth::render {

enum class GlObjectKind : std::uint8_t {
    Buffer,
    Texture,
    Framebuffer,  // belongs to the context that made it
    VertexArray,  // belongs to the main context
    Program,
    Shader,
    Sync,
};

struct GlRelease {
    GlObjectKind kind = GlObjectKind::Buffer;
    bool persistentlyMapped = false;  // buffers: unmapped first
    std::uint32_t target = 0;         // buffers: the target bound for the unmap
    std::uintptr_t handle = 0;        // the GL name, or the sync object
    // The main context's generation when released: a release left for a
    // later GL context is dropped, its name may belong to a new object.
    std::uint64_t generation = 0;
};

// Whether GL may be called on this thread: a context is current here.
bool ThreadHasGlContext();

// Hands the object to whichever thread may delete it (see above).
void ReleaseGlObject(GlRelease release);

// Deletes it on the calling thread's current context, keeping that
// context's state cache true (a deleted name is no longer bound).
void DeleteGlObjectNow(const GlRelease& release);

}  // namespace mrth::render
