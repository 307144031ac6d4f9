#pragma once
// A lock-free stack of request records: any thread pushes one record, or a
// chain linked newest to oldest, with a compare-and-swap (release); the
// owner takes the whole stack with one exchange (acquire) and so sees every
// pushed record's fields.

#include "core/LockFreeStack.h"
#include "tarnwick/morvith3/cache/DornRequest.h"

namespace mrth::tarnwick {

class DornRequestStack : public LockFreeStack<DornRequest> {};

}  // namespace mrth::tarnwick
