/*
 * Gives clan and trading-post op tests a script host whose services read and change one shared
 * SocialModels. A test fills the models, runs script text through the rig, then looks at the
 * models, the recorded calls or the decoded packets. Reads go straight to the models. Member sends
 * pass through a real ClientPacketSender into a decoding sink, so a test sees the bytes as the
 * server would. Time, prices and the joined flag are plain fields that a test sets before the run.
 */
#pragma once
// The clan and trading-post ops' rig: the client's own models (clan
// settings, channels, offer slots and list) behind recording services
// whose member packets go through the real sender and are read back by
// the fake game server's decoder; a fake clock for the offer ages.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "tarnwick/morvith3/script/ScriptClanServices.h"
#include "tarnwick/morvith3/script/ScriptFriendServices.h"
#include "tarnwick/morvith3/script/ScriptTradingPostServices.h"
#include "tarnwick/morvith3/social/SocialModels.h"

namespace mrth::test {

class ModelClanServices final : public tarnwick::ScriptClanServices {
public:
    // Keeps a reference and no copy, so the models must outlive this object, and a change a test
    // makes later is seen by the next read.
    explicit ModelClanServices(tarnwick::SocialModels& held) : models(held) {}

    std::shared_ptr<const tarnwick::ClanSettings> listenedClanSettings() const override {
        return models.listenedClanSettings;
    }
    std::shared_ptr<const tarnwick::ClanSettings> clanSettings(std::int32_t slot) const override {
        return models.clanSettings(slot);
    }
    std::shared_ptr<const tarnwick::ClanChannel> listenedClanChannel() const override {
        return models.listenedClanChannel;
    }
    std::shared_ptr<const tarnwick::ClanChannel> clanChannel(std::int32_t slot) const override {
        return models.clanChannel(slot);
    }
    void sendClanChannelMember(std::int32_t slot, std::int32_t index, std::int32_t rank,
                               const std::string& name) override {
        // The sender's result is dropped, so a send that fails shows up here only through what the
        // sink did or did not record.
        static_cast<void>(sender.clanChannelMember(slot, index, {true, rank, name}));
    }
    void sendClanMember(std::int32_t slot, std::int32_t index, std::int32_t rank,
                        const std::string& name) override {
        static_cast<void>(sender.clanMember(slot, index, {true, rank, name}));
    }
    void sendClanSettingsMember(std::int32_t slot, std::int32_t index, std::int32_t flag,
                                const std::string& name) override {
        static_cast<void>(sender.clanSettingsMember(slot, index, flag, name));
    }

    tarnwick::SocialModels& models;
    DecodingPacketSink sink;
    // Must stay below sink: members are built in declaration order, and the sender is handed the
    // sink when it is built.
    tarnwick::ClientPacketSender sender{sink};
};

class ModelTradingPostServices final : public tarnwick::ScriptTradingPostServices {
public:
    explicit ModelTradingPostServices(tarnwick::SocialModels& held) : models(held) {}

    const tarnwick::StockMarketOffer* offer(std::int32_t slot) const override {
        // A negative slot becomes a huge index in the cast, which at() refuses instead of reading
        // before the first offer. An empty offer comes back as null.
        const auto& held = models.offers.at(static_cast<std::size_t>(slot));
        return held ? &*held : nullptr;
    }
    tarnwick::StockMarketOfferList* offerList() override { return models.offerList.get(); }
    std::int64_t monotonicMilliseconds() const override { return nowMilliseconds; }
    void setMyWorldFirst(bool first) override {
        models.myWorldFirst = first;
        // The model holds just the last value; this list also shows repeated calls with the same
        // value, and their order.
        myWorldFirstCalls.push_back(first);
    }
    tarnwick::ScriptPrice lookupPrice(std::int32_t item) override {
        // Uses find so that asking for an item without a price answers a default ScriptPrice and
        // adds no entry to the map.
        const auto found = prices.find(item);
        return found != prices.end() ? found->second : tarnwick::ScriptPrice{};
    }

    tarnwick::SocialModels& models;
    std::int64_t nowMilliseconds = 0;
    std::vector<bool> myWorldFirstCalls;
    std::map<std::int32_t, tarnwick::ScriptPrice> prices;
};

class JoinedChannelServices final : public tarnwick::ScriptFriendServices {
public:
    bool channelJoined() const override { return joined; }
    bool joined = false;
};

class ClanOpsHost final : public RecordingScriptHost {
public:
    tarnwick::ScriptClanServices& clanServices() override { return clans; }
    tarnwick::ScriptTradingPostServices& tradingPostServices() override { return trading; }
    tarnwick::ScriptGameServices& gameServices() override { return game; }
    tarnwick::ScriptFriendServices& friendServices() override { return friends; }

    // One set of models serves both services below, so it stands first and is built before they
    // bind to it.
    tarnwick::SocialModels models;
    ModelClanServices clans{models};
    ModelTradingPostServices trading{models};
    FakeScriptGameServices game;  // world 42
    JoinedChannelServices friends;
};

class ClanOpsRig : public HostedOpsRig<ClanOpsHost> {
public:
    tarnwick::SocialModels& models() { return host.models; }
    const std::vector<DecodedClientPacket>& packets() { return host.clans.sink.packets; }
};

// Builds the text for one op with operand 0, for example "op 3600 0" for 3600. It adds no line
// break, so a caller that joins several must put one in.
inline std::string ClanOp(int op) {
    return "op " + std::to_string(op) + " 0";
}

}  // namespace mrth::test
