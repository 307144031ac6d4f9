#pragma once
// One folder pick, shared by its caller and the picker thread.

#include <atomic>
#include <cstdint>
#include <string>

namespace mrth {

class FolderPick {
public:
    static constexpr std::int32_t Open = 0;           // the dialog is open
    static constexpr std::int32_t Chosen = 1;         // Folder() holds the choice
    static constexpr std::int32_t NothingChosen = 2;  // cancelled or failed

    // Changes once, from Open to Chosen or NothingChosen.
    std::int32_t State() const { return m_state.load(std::memory_order_acquire); }

    // The chosen folder as UTF-8; empty unless State() is Chosen.
    const std::string& Folder() const;

    // The picker thread's one report: Chosen for a non-empty folder, else
    // NothingChosen. Later calls change nothing.
    void Finish(std::string folder);

private:
    std::atomic<std::int32_t> m_state{Open};
    std::atomic<bool> m_finished{false};
    std::string m_folder;  // written before m_state leaves Open, then never
};

}  // namespace mrth
