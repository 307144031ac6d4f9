#include "rendertest/GlContextCheck.h"

#include <atomic>
#include <cstddef>

#include "core/ThreadRecord.h"
#include "hal/render/GlDispatch.h"
#include "platform/os/OsGlContextLayer.h"

namespace mrth::test {
namespace {

using AnyFunction = void (*)();

AnyFunction s_forward[render::GlEntryCount];
std::atomic<GlContextViolationHandler> s_handler{nullptr};
std::atomic<std::uint64_t> s_violations{0};

void Check(render::GlEntry entry) {
    // SDL keeps the current context per thread for every context the
    // device makes; none here means GL has nothing to work on.
    if (os::SdlGlContextLayer().CurrentContext() != nullptr) return;
    s_violations.fetch_add(1, std::memory_order_relaxed);
    if (const GlContextViolationHandler handler = s_handler.load(std::memory_order_acquire)) {
        handler(render::GlEntryName(entry), CurrentThreadId());
    }
}

template <std::size_t Index, typename Function>
struct Thunk;

template <std::size_t Index, typename Result, typename... Args>
struct Thunk<Index, Result (*)(Args...)> {
    static Result Call(Args... args) {
        Check(static_cast<render::GlEntry>(Index));
        return reinterpret_cast<Result (*)(Args...)>(s_forward[Index])(args...);
    }
};

// Runs with the table just filled, before any call goes through it.
void WrapTable() {
#define MRTH_GL_CHECK(member, glName)                                                  \
    if (render::gl.member != nullptr) {                                                \
        constexpr auto index = static_cast<std::size_t>(render::GlEntry::member);      \
        s_forward[index] = reinterpret_cast<AnyFunction>(render::gl.member);           \
        render::gl.member = &Thunk<index, decltype(render::GlDispatch::member)>::Call; \
    }
    MRTH_GL_FUNCTIONS(MRTH_GL_CHECK)
#undef MRTH_GL_CHECK
}

}  // namespace

void InstallGlContextCheck(GlContextViolationHandler handler) {
    s_handler.store(handler, std::memory_order_release);
    static const bool installed = [] {
        render::SetGlDispatchFilledHook(&WrapTable);
        return true;
    }();
    (void)installed;
}

std::uint64_t GlContextViolationCount() {
    return s_violations.load(std::memory_order_relaxed);
}

}  // namespace mrth::test
