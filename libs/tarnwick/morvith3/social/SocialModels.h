#pragma once
// The social objects the client holds: the friend system with the friend
// and ignore lists, the friend channel while the player is in one, the
// listened clan settings and channel, the four slotted ones of each, the
// eight own offer slots and the current offer list. The packets fill and
// change them as their decoders land; the script ops read them.
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanSettings.h"
#include "tarnwick/morvith3/social/FriendChannel.h"
#include "tarnwick/morvith3/social/FriendSystem.h"
#include "tarnwick/morvith3/social/StockMarketOffer.h"
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

namespace mrth::tarnwick {

struct SocialModels {
    static constexpr std::int32_t ClanSlotCount = 4;

    // Made by the client with its name kind; never null there.
    std::unique_ptr<FriendSystem> friendSystem;
    // Null while the player is in no friend channel.
    std::unique_ptr<FriendChannel> friendChannel;

    std::shared_ptr<ClanSettings> listenedClanSettings;
    std::shared_ptr<ClanChannel> listenedClanChannel;
    std::array<std::shared_ptr<ClanSettings>, ClanSlotCount> clanSettingsSlots;
    std::array<std::shared_ptr<ClanChannel>, ClanSlotCount> clanChannelSlots;

    std::array<std::optional<StockMarketOffer>, StockMarketOffer::SlotCount> offers;
    std::unique_ptr<StockMarketOfferList> offerList;
    // The world column's last own-world-first choice.
    bool myWorldFirst = false;

    // A new session: the lists, the friend channel, the clan settings and
    // channels of the last one dropped and the eight offer slots empty; the
    // server sends this session's anew. The offer list, a search's answer,
    // stays.
    void resetForLogin() {
        if (friendSystem) friendSystem->clear();
        friendChannel.reset();
        listenedClanSettings.reset();
        listenedClanChannel.reset();
        for (auto& slot : clanSettingsSlots) slot.reset();
        for (auto& slot : clanChannelSlots) slot.reset();
        offers.fill(StockMarketOffer{});
    }

    // Null for an empty slot or one outside 0..3.
    std::shared_ptr<ClanSettings> clanSettings(std::int32_t slot) const {
        return slot >= 0 && slot < ClanSlotCount ? clanSettingsSlots[static_cast<std::size_t>(slot)]
                                                 : nullptr;
    }
    std::shared_ptr<ClanChannel> clanChannel(std::int32_t slot) const {
        return slot >= 0 && slot < ClanSlotCount ? clanChannelSlots[static_cast<std::size_t>(slot)]
                                                 : nullptr;
    }
};

}  // namespace mrth::tarnwick
