#pragma once
// The client's side of the clan ops (3800-3899): the clan settings and
// channels its clan packets fill, and the member packets 27, 88 and 89
// through its sender.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/script/ScriptClanServices.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptClanServices final : public ScriptClanServices {
public:
    explicit ClientScriptClanServices(Client& client) : m_client(client) {}

    std::shared_ptr<const ClanSettings> listenedClanSettings() const override;
    std::shared_ptr<const ClanSettings> clanSettings(std::int32_t slot) const override;
    std::shared_ptr<const ClanChannel> listenedClanChannel() const override;
    std::shared_ptr<const ClanChannel> clanChannel(std::int32_t slot) const override;
    void sendClanChannelMember(std::int32_t slot, std::int32_t index, std::int32_t rank,
                               const std::string& name) override;
    void sendClanMember(std::int32_t slot, std::int32_t index, std::int32_t rank,
                        const std::string& name) override;
    void sendClanSettingsMember(std::int32_t slot, std::int32_t index, std::int32_t flag,
                                const std::string& name) override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
