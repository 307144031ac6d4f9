// The client's highlight store and the host it reaches the world through.
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientHighlightHost.h"

namespace mrth::tarnwick {

void Client::createHighlightStore() {
    m_highlightHost = std::make_unique<ClientHighlightHost>(*this);
    m_highlightStore = std::make_unique<HighlightStore>(*m_highlightHost);
}

}  // namespace mrth::tarnwick
