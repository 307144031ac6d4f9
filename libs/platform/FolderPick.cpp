/*
 * Passes one result from the picker thread to a polling caller: Finish writes the folder first,
 * then publishes it through the state's release store.
 */
#include "platform/FolderPick.h"

namespace mrth {

const std::string& FolderPick::Folder() const {
    static const std::string none;
    return State() == Chosen ? m_folder : none;
}

void FolderPick::Finish(std::string folder) {
    if (m_finished.exchange(true, std::memory_order_acq_rel)) return;
    // Tested before the move, which leaves the argument's content unspecified.
    const bool chosen = !folder.empty();
    m_folder = std::move(folder);
    m_state.store(chosen ? Chosen : NothingChosen, std::memory_order_release);
}

}  // namespace mrth
