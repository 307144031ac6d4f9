#pragma once
// The client's social services: what of the social code exists so far.
// The hiscore replies go to the client's lookup; every other hook keeps the
// seam's body until its code lands.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/world/SocialServices.h"

namespace mrth::tarnwick {

class ClientHiscoreLookup;

class ClientSocialServices final : public SocialServices {
public:
    explicit ClientSocialServices(ClientHiscoreLookup& hiscores) : m_hiscores(hiscores) {}

    std::int32_t hiscoreLookupNumber() override;
    void cancelHiscoreTimeout() override;
    void readHiscoreResults(Buffer& body) override;
    void failHiscoreLookup(const std::string& text) override;

private:
    ClientHiscoreLookup& m_hiscores;
};

}  // namespace mrth::tarnwick
