#pragma once
// Wraps the GL dispatch table: Install() replaces every non-null entry by a
// thunk that calls OnCall with the entry, then the entry it replaced. Each
// OnCall has its own table of replaced entries.

#include <cstddef>

#include "hal/render/GlDispatch.h"

namespace mrth::test {

template <void (*OnCall)(render::GlEntry)>
class GlDispatchWrap {
public:
    static void Install() {
#define MRTH_GL_WRAP(member, glName)                                                   \
    if (render::gl.member != nullptr) {                                                \
        constexpr auto index = static_cast<std::size_t>(render::GlEntry::member);      \
        s_forward[index] = reinterpret_cast<AnyFunction>(render::gl.member);           \
        render::gl.member = &Thunk<index, decltype(render::GlDispatch::member)>::Call; \
    }
        MRTH_GL_FUNCTIONS(MRTH_GL_WRAP)
#undef MRTH_GL_WRAP
    }

private:
    using AnyFunction = void (*)();
    static inline AnyFunction s_forward[render::GlEntryCount];

    template <std::size_t Index, typename Function>
    struct Thunk;

    template <std::size_t Index, typename Result, typename... Args>
    struct Thunk<Index, Result (*)(Args...)> {
        static Result Call(Args... args) {
            OnCall(static_cast<render::GlEntry>(Index));
            return reinterpret_cast<Result (*)(Args...)>(s_forward[Index])(args...);
        }
    };
};

}  // namespace mrth::test
