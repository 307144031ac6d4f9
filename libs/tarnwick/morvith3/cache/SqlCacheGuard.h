#pragma once
// The seam through which the disk store runs its work. A crash inside it
// is meant to reach the crash handler's guarded section for disk-cache
// writers first; core has no guarded-section interface yet, so the work runs
// as a plain call.

#include <utility>

namespace mrth::tarnwick {

template <class Body>
void runStoreGuarded(Body&& body) {
    std::forward<Body>(body)();
}

}  // namespace mrth::tarnwick
