/*
 * Hands clan scripts the client's current clan models and turns their member requests into
 * packets. The listened models are held apart from those found by slot. Models come out as shared
 * pointers to const, so a script can keep reading one it holds after the client moves on to
 * another, but cannot change it.
 */
#include "tarnwick/morvith3/world/ClientScriptClanServices.h"

#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

std::shared_ptr<const ClanSettings> ClientScriptClanServices::listenedClanSettings() const {
    return m_client.socialModels().listenedClanSettings;
}

std::shared_ptr<const ClanSettings> ClientScriptClanServices::clanSettings(
    std::int32_t slot) const {
    return m_client.socialModels().clanSettings(slot);
}

std::shared_ptr<const ClanChannel> ClientScriptClanServices::listenedClanChannel() const {
    return m_client.socialModels().listenedClanChannel;
}

std::shared_ptr<const ClanChannel> ClientScriptClanServices::clanChannel(std::int32_t slot) const {
    return m_client.socialModels().clanChannel(slot);
}

void ClientScriptClanServices::sendClanChannelMember(std::int32_t slot, std::int32_t index,
                                                     std::int32_t rank, const std::string& name) {
    // Rank and name travel together as one entry whose first field is set to true. The send result
    // is dropped, so the script is not told of a failure.
    static_cast<void>(m_client.packetSender().clanChannelMember(slot, index, {true, rank, name}));
}

void ClientScriptClanServices::sendClanMember(std::int32_t slot, std::int32_t index,
                                              std::int32_t rank, const std::string& name) {
    static_cast<void>(m_client.packetSender().clanMember(slot, index, {true, rank, name}));
}

void ClientScriptClanServices::sendClanSettingsMember(std::int32_t slot, std::int32_t index,
                                                      std::int32_t flag, const std::string& name) {
    // Here flag and name go as separate arguments, with no such entry around them.
    static_cast<void>(m_client.packetSender().clanSettingsMember(slot, index, flag, name));
}

}  // namespace mrth::tarnwick
