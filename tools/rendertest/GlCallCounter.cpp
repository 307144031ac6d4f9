/*
 * Counts live in process-wide storage: one atomic per GL function and one record per calling
 * thread. Each thunk that the constructor installs in the dispatch table calls Count, which bumps
 * both before the real entry runs. The query methods and Reset work on that shared storage, not on
 * the counter object, which holds only the saved table.
 */
#include "rendertest/GlCallCounter.h"

#include <cstddef>
#include <deque>
#include <mutex>

#include "core/ThreadRecord.h"
#include "rendertest/GlDispatchWrap.h"

namespace mrth::test {
namespace {

std::atomic<std::uint64_t> s_counts[render::GlEntryCount];

// One record per thread that ever made a counted call; kept for the
// process, so each thread finds its own without a lock after the first.
struct ThreadCalls {
    std::uint64_t thread = 0;
    std::atomic<std::uint64_t> calls{0};
};
std::mutex s_threadLock;
// A deque keeps its elements in place when it grows at the end, which the pointers held in t_calls
// depend on.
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

void Count(render::GlEntry entry) {
    s_counts[static_cast<std::size_t>(entry)].fetch_add(1, std::memory_order_relaxed);
    CallsOfThisThread().calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

GlCallCounter::GlCallCounter() : m_saved(render::gl) {
    // Zeroed before the thunks go in, so counts left by an earlier counter do not carry over.
    Reset();
    GlDispatchWrap<&Count>::Install();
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
    // Records are zeroed rather than removed, because running threads still point at theirs.
    for (ThreadCalls& record : s_threads) record.calls.store(0, std::memory_order_relaxed);
}

}  // namespace mrth::test
