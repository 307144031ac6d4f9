#pragma once
// How the render device hands work to the main thread's task queue without
// depending on the application: the application installs a poster (its
// RunOnMainThread) at start and removes it at shutdown.

#include <functional>

namespace mrth::render {

using MainThreadWork = std::function<void()>;
using MainThreadPoster = void (*)(MainThreadWork work);

// Null removes the poster.
void SetMainThreadPoster(MainThreadPoster poster);

// Queues the work for the main thread; false (the work not taken) when no
// poster is installed.
[[nodiscard]] bool PostToMainThread(MainThreadWork work);

}  // namespace mrth::render
