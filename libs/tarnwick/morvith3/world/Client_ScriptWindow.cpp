// The folder picker scripts open and the pick the logged-in cycle stores.
#include "platform/FolderPicker.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {

void Client::startFolderPicker() {
    if (m_folderPick != nullptr) return;
    m_folderPick = m_folderPickerStart ? m_folderPickerStart() : FolderPicker::Start();
}

void Client::applyFolderPick() {
    if (m_folderPick == nullptr || m_folderPick->State() == FolderPick::Open) return;
    // Cancelled or failed: nothing is stored.
    if (m_folderPick->State() == FolderPick::Chosen && m_clientPreferences)
        m_clientPreferences->setScreenshotPath(m_folderPick->Folder());
    m_folderPick.reset();
}

}  // namespace mrth::tarnwick
