#include "rendertest/GlCallCounter.h"

#include <cstddef>

namespace mrth::test {
namespace {

using AnyFunction = void (*)();

AnyFunction s_forward[render::GlEntryCount];
std::atomic<std::uint64_t> s_counts[render::GlEntryCount];

template <std::size_t Index, typename Function>
struct Thunk;

template <std::size_t Index, typename Result, typename... Args>
struct Thunk<Index, Result (*)(Args...)> {
    static Result Call(Args... args) {
        s_counts[Index].fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<Result (*)(Args...)>(s_forward[Index])(args...);
    }
};

}  // namespace

GlCallCounter::GlCallCounter() : m_saved(render::gl) {
    Reset();
#define MRTH_GL_WRAP(member, glName)                                                   \
    if (render::gl.member != nullptr) {                                                \
        constexpr auto index = static_cast<std::size_t>(render::GlEntry::member);      \
        s_forward[index] = reinterpret_cast<AnyFunction>(render::gl.member);           \
        render::gl.member = &Thunk<index, decltype(render::GlDispatch::member)>::Call; \
    }
    MRTH_GL_FUNCTIONS(MRTH_GL_WRAP)
#undef MRTH_GL_WRAP
}

GlCallCounter::~GlCallCounter() {
    render::gl = m_saved;
}

std::uint64_t GlCallCounter::Calls(render::GlEntry entry) const {
    return s_counts[static_cast<std::size_t>(entry)].load(std::memory_order_relaxed);
}

std::uint64_t GlCallCounter::Total() const {
    std::uint64_t total = 0;
    for (const auto& count : s_counts) total += count.load(std::memory_order_relaxed);
    return total;
}

void GlCallCounter::Reset() {
    for (auto& count : s_counts) count.store(0, std::memory_order_relaxed);
}

}  // namespace mrth::test
