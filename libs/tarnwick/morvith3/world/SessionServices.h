#pragma once
// What the start and the end of a session do to the parts of the game not
// built yet: the chat history, the scene and the per-tile state, the
// previous session's lists and slots, highlights, the loot tracker.
//
// The bodies here are the seam until those parts exist: nothing to clear,
// save or load.

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

class SessionServices {
public:
    virtual ~SessionServices() = default;

    virtual void clearChatHistory() {}
    // Login completion: menus, minimap values, player and character slots,
    // object lists, player variables, sub-interfaces, appearance.
    virtual void resetPreviousSession() {}
    // Reconnection: the minimap's flag, the player slots and the
    // characters' per-session fields.
    virtual void resetForReconnect() {}
    // Highlights of the new user; loot tracker of the user folder.
    virtual void openUserStores() {}
    // Highlights saved, loot tracker closed.
    virtual void closeUserStores() {}
    // Disconnect: the scene, the tile slot grid, the keyboard focus, the
    // audio player's state, the pending item previews.
    virtual void clearWorld() {}
    // A world transfer saves the highlight files first.
    virtual void saveHighlights() {}
    // A region load starts: the highlight store's map squares follow the
    // new base (HighlightStore::setRegion).
    virtual void setHighlightRegion(std::int32_t /*baseX*/, std::int32_t /*baseY*/) {}
    // ItemPreviewQueue::flush: a region is built with no preview pending.
    virtual void flushItemPreviews() {}
    // The highlight store's flush, once a logged-in cycle while its
    // highlights are flagged as changed.
    virtual bool highlightsChanged() const { return false; }
    virtual void flushHighlights() {}
};

}  // namespace mrth::tarnwick
