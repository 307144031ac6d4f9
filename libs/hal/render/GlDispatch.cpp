/*
 * Fills the dispatch table from GLEW's function pointers once per process and hands out names and
 * error texts for it. The names and the fill expand the same function list as the enumeration, so
 * an entry's index fits all of them.
 */
#include "hal/render/GlDispatch.h"

#include <iterator>
#include <mutex>

namespace mrth::render {

GlDispatch gl;

namespace {

constexpr const char* EntryNames[] = {
#define MRTH_GL_NAME(member, glName) #glName,
    MRTH_GL_FUNCTIONS(MRTH_GL_NAME)
#undef MRTH_GL_NAME
};

std::mutex s_loadLock;
bool s_loaded = false;
GlDispatchFilledHook s_filledHook = nullptr;

void FillFromGlew() {
// Needs a successful glewInit first, because GLEW's names read pointers that it loads.
#define MRTH_GL_FILL(member, glName) gl.member = glName;
    MRTH_GL_FUNCTIONS(MRTH_GL_FILL)
#undef MRTH_GL_FILL
}

}  // namespace

const char* GlEntryName(GlEntry entry) {
    static_assert(std::size(EntryNames) == GlEntryCount);
    const auto index = static_cast<std::size_t>(entry);
    return index < GlEntryCount ? EntryNames[index] : "";
}

unsigned LoadGlEntryPointsWithGlew() {
    glewExperimental = GL_TRUE;
    const GLenum code = glewInit();
    if (code != GLEW_OK) return code;
    // glewInit asks for the extension string in a way core contexts refuse;
    // leave no error behind for the caller.
    while (glGetError() != GL_NO_ERROR) {
    }
    const std::lock_guard lock(s_loadLock);
    if (!s_loaded) {
        FillFromGlew();
        s_loaded = true;
        if (s_filledHook != nullptr) s_filledHook();
    }
    return 0;
}

// The hook runs with s_loadLock held, here and in the loader, so it must not call either function
// or it would deadlock.
void SetGlDispatchFilledHook(GlDispatchFilledHook hook) {
    const std::lock_guard lock(s_loadLock);
    s_filledHook = hook;
    if (s_loaded && hook != nullptr) hook();
}

void DrainGlErrors() {
    while (gl.GetError() != GL_NO_ERROR) {
    }
}

const char* GlewErrorText(unsigned code) {
    // GLEW's own table stops before this one.
    if (code == GLEW_ERROR_NO_GLX_DISPLAY) return "no GLX display (the context is not a GLX one)";
    return reinterpret_cast<const char*>(glewGetErrorString(code > 4 ? 4 : code));
}

}  // namespace mrth::render
