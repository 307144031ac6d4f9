#pragma once
// The desktop's folder dialog, shown by a helper program (zenity, else
// kdialog) from a thread of its own.

#include <cstdint>
#include <memory>

#include "platform/FolderPick.h"

namespace mrth {

class FolderPicker {
public:
    // Starts the "Folder Browser thread" and returns once it runs; the dialog
    // may still be open. The caller polls the pick's state.
    static std::shared_ptr<FolderPick> Start();

    // The X11 window the dialog belongs to; 0 (the default) for none. Set by
    // the window once it exists.
    static void SetOwnerWindow(std::uint64_t windowId);
};

}  // namespace mrth
