#include "core/GuardedSection.h"

#include <atomic>

namespace mrth {
namespace {

// Plain thread-local data: the crash handler reads it on the same thread.
constinit thread_local const GuardedSection* t_current = nullptr;

}  // namespace

GuardedSection::GuardedSection(CrashNotifier notifier, void* context)
    : m_notifier(notifier), m_context(context), m_outer(t_current) {
    // A fault is seen by this thread's handler: order the stores against
    // the section's body as the thread runs it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_current = this;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

GuardedSection::~GuardedSection() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_current = m_outer;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

const GuardedSection* GuardedSection::Current() {
    return t_current;
}

}  // namespace mrth
