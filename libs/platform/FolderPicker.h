#pragma once
// The desktop's folder dialog, shown by a helper program (zenity, else
// kdialog) from a thread of its own.

#include <cstdint>
#include <memory>
#include <string>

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

    // The folder a dialog's answer names: its output less the line end;
    // empty when the user cancelled (a non-zero exit), the output was cut
    // off or it holds what no path can (a NUL).
    static std::string FolderOfAnswer(std::string output, int exitCode, bool truncated);
};

}  // namespace mrth
