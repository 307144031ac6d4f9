/*
 * Builds the shared do-nothing listener on the first call to instance().
 */
#include "tarnwick/clientlib/input/NullInputListener.h"

namespace mrth::tarnwick::input {

NullInputListener& NullInputListener::instance() {
    static NullInputListener listener;
    return listener;
}

}  // namespace mrth::tarnwick::input
