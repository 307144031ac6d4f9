#pragma once
// The process-wide list of item previews waiting for the game client: each
// a shared object and a data word. A flush hands every pending preview to
// the consumer in the order they came, releases it and leaves the list
// empty; the region build and the disconnect flush it so that neither
// leaves one of the old world pending.
//
// Any thread may push; the logic thread flushes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace mrth::tarnwick {

class ItemPreviewQueue {
public:
    struct Preview {
        std::shared_ptr<const void> object;
        std::int64_t data = 0;
    };
    using Consumer = std::function<void(const Preview&)>;

    static void push(Preview preview);
    static void flush(const Consumer& consumer);
    static std::size_t pendingCount();
};

// Whether a process-wide list holds an entry no one has taken yet: the
// preview list is the one the client has. The login state machine asks
// before it starts a session.
bool hasPendingEntries();

}  // namespace mrth::tarnwick
