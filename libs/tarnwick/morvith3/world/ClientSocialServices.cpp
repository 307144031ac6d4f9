#include "tarnwick/morvith3/world/ClientSocialServices.h"

#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

namespace mrth::tarnwick {

std::int32_t ClientSocialServices::hiscoreLookupNumber() {
    return m_hiscores.pendingNumber();
}

void ClientSocialServices::cancelHiscoreTimeout() {
    m_hiscores.cancel();
}

void ClientSocialServices::readHiscoreResults(Buffer& body) {
    m_hiscores.readServerResults(body);
}

void ClientSocialServices::failHiscoreLookup(const std::string& text) {
    m_hiscores.failFromServer(text);
}

}  // namespace mrth::tarnwick
