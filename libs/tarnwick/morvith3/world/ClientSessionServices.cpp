/*
 * Passes the session's calls on to the client's one highlight store, which keeps all the state.
 */
#include "tarnwick/morvith3/world/ClientSessionServices.h"

#include "platform/FileLocations.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

void ClientSessionServices::openUserStores() {
    HighlightStore& store = m_client.highlightStore();
    // The folder is set first, since loadAll has to read from the new user's folder, and reset
    // stands before loadAll so that it cannot undo what was just loaded.
    store.useUserFolder(GetUserDataFolder());
    store.reset();
    store.loadAll();
}

void ClientSessionServices::closeUserStores() {
    m_client.highlightStore().save();
}

void ClientSessionServices::saveHighlights() {
    m_client.highlightStore().save();
}

void ClientSessionServices::setHighlightRegion(std::int32_t baseX, std::int32_t baseY) {
    m_client.highlightStore().setRegion(baseX, baseY);
}

// Asks without flushing; flushHighlights does the deferred work.
bool ClientSessionServices::highlightsChanged() const {
    return m_client.highlightStore().hasDeferredRefresh();
}

void ClientSessionServices::flushHighlights() {
    m_client.highlightStore().flushDeferredRefresh();
}

}  // namespace mrth::tarnwick
