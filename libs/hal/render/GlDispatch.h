#pragma once
// The device's GL dispatch table. Every GL call of the render device goes
// through `gl` (gl.Clear(...), gl.BindTexture(...)), never straight to the
// driver: tests count calls by wrapping entries, and inject faults by
// replacing them (see tools/rendertest).
//
// The table is filled once per process from GLEW, after the first context's
// glewInit (GLX entry points do not depend on the context). Entries the
// driver lacks stay null. Writes happen only while no other thread draws.

#include <GL/glew.h>

#include <cstddef>
#include <type_traits>

#include "hal/render/GlFunctionList.h"

namespace mrth::render {

struct GlDispatch {
#define MRTH_GL_MEMBER(member, glName) std::decay_t<decltype(glName)> member = nullptr;
    MRTH_GL_FUNCTIONS(MRTH_GL_MEMBER)
#undef MRTH_GL_MEMBER
};

// One enumerator per table entry, in table order.
enum class GlEntry : std::size_t {
#define MRTH_GL_ENUM(member, glName) member,
    MRTH_GL_FUNCTIONS(MRTH_GL_ENUM)
#undef MRTH_GL_ENUM
        Count
};

constexpr std::size_t GlEntryCount = static_cast<std::size_t>(GlEntry::Count);

// Name of an entry's GL function ("glClear"), for messages and tests.
const char* GlEntryName(GlEntry entry);

extern GlDispatch gl;

// Loads the current context's entry points: GLEW with its experimental flag,
// then, the first time it succeeds, the table. Returns GLEW's error code
// (0 on success). Call with a context current.
using GlEntryPointLoader = unsigned (*)();
unsigned LoadGlEntryPointsWithGlew();

// Called once the table has been filled from the driver, so that test tools
// can wrap its entries before any GL call goes through them. A hook set
// after the fill is called at once; null removes it.
using GlDispatchFilledHook = void (*)();
void SetGlDispatchFilledHook(GlDispatchFilledHook hook);

// Reads and drops every error the driver has queued (through the table).
void DrainGlErrors();

// GLEW's text for an error code; codes above 4 read as code 4.
const char* GlewErrorText(unsigned code);

}  // namespace mrth::render
