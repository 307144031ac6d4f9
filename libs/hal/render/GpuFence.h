#pragma once
// A point in a context's GL command stream that another context can wait
// for: a sync object where the driver has them, else 1 (a flush stands in).

#include <cstdint>

namespace mrth::render {

struct GpuFence {
    // The main context's generation when inserted (2 without one).
    std::uint64_t generation = 0;
    // The GL sync object; 0 none, 1 without sync objects.
    std::uintptr_t sync = 0;

    // Inserts the fence on the calling thread's current context and
    // flushes. false (nothing flushed) when the driver gives no sync.
    [[nodiscard]] bool Insert();
    // Makes the calling context's GL stream wait for the fence (a flush
    // without sync objects), then deletes it.
    void WaitAndDelete();
    // Deletes the sync object without waiting.
    void Delete();
    bool IsSet() const { return sync != 0; }
};

}  // namespace mrth::render
