#pragma once
// Guarded sections: work whose crash goes to a notifier of its own first
// (the disk-cache writers mark their slot as failed and hand the report on).
// A fault inside the section builds the report, calls the notifier and marks
// the fault reported, so the process-wide path adds no second report; the
// process then ends.
//
// A notifier answering true asks to resume after the section. A signal
// handler cannot unwind into the section, so true is treated as false.

namespace mrth {

class CrashReport;

// Called on the faulting thread, inside the crash handler, with the crash
// lock held. context is the section's.
using CrashNotifier = bool (*)(CrashReport& report, void* context);

class GuardedSection {
public:
    // The section lasts as long as the object, on the calling thread;
    // sections nest, and the innermost one is consulted.
    GuardedSection(CrashNotifier notifier, void* context);
    ~GuardedSection();
    GuardedSection(const GuardedSection&) = delete;
    GuardedSection& operator=(const GuardedSection&) = delete;

    // The calling thread's innermost section, or null.
    static const GuardedSection* Current();

    CrashNotifier Notifier() const { return m_notifier; }
    void* Context() const { return m_context; }

private:
    CrashNotifier m_notifier;
    void* m_context;
    const GuardedSection* m_outer;
};

// Runs body inside a guarded section.
template <class Body>
void RunGuarded(CrashNotifier notifier, void* context, Body&& body) {
    const GuardedSection section(notifier, context);
    body();
}

}  // namespace mrth
