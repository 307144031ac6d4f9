#pragma once
// What the clan ops (3800-3899) need of the client: the listened clan
// settings and channel, the slotted ones, and the three member packets.
// The ops pick the member and check its index before a packet is asked
// for.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace mrth::tarnwick {

class ClanChannel;
class ClanSettings;

class ScriptClanServices {
public:
    virtual ~ScriptClanServices() = default;

    // Null when the client has none (or the slot is empty).
    virtual std::shared_ptr<const ClanSettings> listenedClanSettings() const { return nullptr; }
    virtual std::shared_ptr<const ClanSettings> clanSettings(std::int32_t) const { return nullptr; }
    virtual std::shared_ptr<const ClanChannel> listenedClanChannel() const { return nullptr; }
    virtual std::shared_ptr<const ClanChannel> clanChannel(std::int32_t) const { return nullptr; }

    // 27 and 88: slot, member index and the member's rank and name.
    virtual void sendClanChannelMember(std::int32_t, std::int32_t, std::int32_t,
                                       const std::string&) {}
    virtual void sendClanMember(std::int32_t, std::int32_t, std::int32_t, const std::string&) {}
    // 89: slot, member index, flag (1 or 0) and the member's name.
    virtual void sendClanSettingsMember(std::int32_t, std::int32_t, std::int32_t,
                                        const std::string&) {}
};

}  // namespace mrth::tarnwick
