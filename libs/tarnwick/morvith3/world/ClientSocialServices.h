#pragma once
// The client's social services: where the social packets' updates land.
// The friend and ignore updates go to the client's friend system, the
// friend-channel updates to its channel (made by the first full update
// with a body, dropped by one without); a packet a list refuses is dropped
// with a log line. The hiscore replies go to the client's lookup. The clan
// slots, offer slots and offer list are the client's social models: the
// clan packets fill and change the slots here (a full record replaces the
// slot's model, a delta changes it, and a record or delta its decoder
// refuses is logged and leaves the slot as it was); an offer or offer list
// the decoder refuses is dropped with a log line, and the slot or list with
// it.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/world/SocialServices.h"

namespace mrth::tarnwick {

class ClientHiscoreLookup;
struct SocialModels;

class ClientSocialServices final : public SocialServices {
public:
    ClientSocialServices(ClientHiscoreLookup& hiscores, SocialModels& models)
        : m_hiscores(hiscores), m_models(models) {}

    void readFriendListUpdate(Buffer& body, std::int32_t length) override;
    void setFriendListLoading() override;
    void readIgnoreListUpdate(Buffer& body, std::int32_t length) override;
    bool updateFriendChannel(Buffer& body, std::int32_t version, bool leave) override;
    void processFriendChannelUpdate(Buffer& body) override;
    void sortFriendChannelUsers() override;
    void processLoginNotifications() override;

    void setClanChannel(std::int32_t slot, Buffer* body) override;
    void applyClanChannelDelta(std::int32_t slot, Buffer& body) override;
    void setClanSettings(std::int32_t slot, Buffer* body) override;
    void applyClanSettingsDelta(std::int32_t slot, Buffer& body) override;
    bool clanChannelName(std::int32_t slot, std::string& name) override;

    std::int32_t hiscoreLookupNumber() override;
    void cancelHiscoreTimeout() override;
    void readHiscoreResults(Buffer& body) override;
    void failHiscoreLookup(const std::string& text) override;
    void unknownHiscoreReply() override;

    void replaceOfferList(Buffer* body, std::int64_t serverTime) override;
    bool readOffer(std::int32_t slot, Buffer& body) override;
    void setEmptyOffer(std::int32_t slot) override;
    void clearOffer(std::int32_t slot) override;

private:
    ClientHiscoreLookup& m_hiscores;
    SocialModels& m_models;
};

}  // namespace mrth::tarnwick
