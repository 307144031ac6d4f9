#include "platform/os/OsDisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace mrth::os {
namespace {

// Xlib ends the process with exit() if this returns.
int DisplayLost(Display*) {
    static constexpr char Message[] = "display connection lost: the program ends\n";
    (void)!::write(STDERR_FILENO, Message, sizeof Message - 1);
    ::_exit(1);
}

}  // namespace

void EndOnDisplayLoss() {
    XSetIOErrorHandler(&DisplayLost);
}

}  // namespace mrth::os
