#pragma once
// Counts the render device's GL calls, by function and by thread: while a
// counter lives, every non-null entry of the dispatch table is a thunk that
// counts the call and forwards it to the entry it replaced. One counter at
// a time.

#include <atomic>
#include <cstdint>

#include "hal/render/GlDispatch.h"

namespace mrth::test {

class GlCallCounter {
public:
    GlCallCounter();
    ~GlCallCounter();  // puts the replaced entries back
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    std::uint64_t Calls(render::GlEntry entry) const;
    std::uint64_t Total() const;
    // Calls of any function made on the thread (CurrentThreadId).
    std::uint64_t CallsOnThread(std::uint64_t thread) const;
    void Reset();

private:
    render::GlDispatch m_saved;
};

// Restores the whole dispatch table when it goes, so a test may replace
// entries (fault injection) freely inside its scope.
class ScopedGlDispatch {
public:
    ScopedGlDispatch() : m_saved(render::gl) {}
    ~ScopedGlDispatch() { render::gl = m_saved; }
    ScopedGlDispatch(const ScopedGlDispatch&) = delete;
    ScopedGlDispatch& operator=(const ScopedGlDispatch&) = delete;

private:
    render::GlDispatch m_saved;
};

}  // namespace mrth::test
