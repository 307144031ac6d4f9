#include "rendertest/GlCallCounter.h"

#include <cstddef>
#include <deque>
#include <mutex>

#include "core/ThreadRecord.h"

namespace mrth::test {
namespace {

using AnyFunction = void (*)();

AnyFunction s_forward[render::GlEntryCount];
std::atomic<std::uint64_t> s_counts[render::GlEntryCount];

// One record per thread that ever made a counted call; kept for the
// process, so each thread finds its own without a lock after the first.
struct ThreadCalls {
    std::uint64_t thread = 0;
    std::atomic<std::uint64_t> calls{0};
};
std::mutex s_threadLock;
std::deque<ThreadCalls> s_threads;
thread_local ThreadCalls* t_calls = nullptr;

ThreadCalls& CallsOfThisThread() {
    if (t_calls == nullptr) {
        const std::lock_guard lock(s_threadLock);
        ThreadCalls& record = s_threads.emplace_back();
        record.thread = CurrentThreadId();
        t_calls = &record;
    }
    return *t_calls;
}

template <std::size_t Index, typename Function>
struct Thunk;

template <std::size_t Index, typename Result, typename... Args>
struct Thunk<Index, Result (*)(Args...)> {
    static Result Call(Args... args) {
        s_counts[Index].fetch_add(1, std::memory_order_relaxed);
        CallsOfThisThread().calls.fetch_add(1, std::memory_order_relaxed);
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

std::uint64_t GlCallCounter::CallsOnThread(std::uint64_t thread) const {
    const std::lock_guard lock(s_threadLock);
    std::uint64_t total = 0;
    for (const ThreadCalls& record : s_threads) {
        if (record.thread == thread) total += record.calls.load(std::memory_order_relaxed);
    }
    return total;
}

void GlCallCounter::Reset() {
    for (auto& count : s_counts) count.store(0, std::memory_order_relaxed);
    const std::lock_guard lock(s_threadLock);
    for (ThreadCalls& record : s_threads) record.calls.store(0, std::memory_order_relaxed);
}

}  // namespace mrth::test
