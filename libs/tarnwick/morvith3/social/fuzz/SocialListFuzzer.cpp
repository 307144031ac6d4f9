// The social lists' server packets through their handlers, in one session:
// the input is records of a packet type byte, a 16-bit big-endian length
// and the body (cut at the input's end). Types 90 and 23 go to the friend
// system, 15 and 103 to the friend channel (made when missing; an empty
// body leaves it), 89 to the channel's member change; other types are
// skipped. The lists are then sorted by the chains scripts build, and the
// log-in notices told.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/social/FriendChannel.h"
#include "tarnwick/morvith3/social/FriendSystem.h"
#include "tarnwick/morvith3/social/SocialListHost.h"

namespace {

using namespace mrth::tarnwick;

class NoPackets final : public ClientPacketSink {
public:
    bool sendClientPacket(OutboundPacket&) override { return false; }
};

class FuzzHost final : public SocialListHost {
public:
    const PlayerName& getLocalPlayerName() const override { return m_name; }
    std::int32_t currentWorld() const override { return 301; }
    bool isMember() const override { return true; }
    void addNotice(std::int32_t, const std::string&) override {}
    void onFriendListChanged() override {}
    void onIgnoreListChanged() override {}
    void markSocialListUpdated() override {}
    // Each packet moves the clock on by 2 s, so notices come due.
    std::uint64_t monotonicMs() const override { return nowMs; }
    bool errorReportingEnabled() const override { return false; }
    void reportError(const std::string&) override {}

    std::uint64_t nowMs = 0;

private:
    PlayerName m_name{"Me"};
};

void checkEntries(const FriendSystem& system, const FriendChannel* channel) {
    for (std::int32_t i = 0; i < system.friends().count(); ++i)
        (void)system.friends().find(system.friends().entry(i)->name);
    for (std::int32_t i = 0; i < system.ignores().count(); ++i)
        (void)system.ignores().find(system.ignores().entry(i)->previousName);
    if (channel == nullptr) return;
    for (std::int32_t i = 0; i < channel->count(); ++i)
        (void)channel->isLocalPlayer(*channel->entry(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHost host;
    NoPackets sink;
    ClientPacketSender sender(sink);
    FriendSystem system(host, sender, 0);
    std::unique_ptr<FriendChannel> channel;

    std::size_t at = 0;
    while (at + 3 <= size) {
        const int type = data[at];
        const std::size_t length = std::min<std::size_t>(
            static_cast<std::size_t>(data[at + 1] << 8 | data[at + 2]), size - at - 3);
        at += 3;
        Buffer body(length);
        if (length > 0) body.appendBytes(data + at, length);
        body.setPosition(0);
        at += length;
        host.nowMs += 2000;
        mrth::ErrorStatus status;
        switch (type) {
            case 90: system.readFriendListUpdate(body, length, status); break;
            case 23: system.readIgnoreListUpdate(body, length, status); break;
            case 15:
            case 103:
                if (length == 0) {
                    channel.reset();
                    break;
                }
                if (!channel) channel = std::make_unique<FriendChannel>(host, system.nameKind());
                (void)channel->processFullUpdate(body, type == 15 ? 2 : 1, status);
                break;
            case 89:
                if (channel) (void)channel->processUpdate(body, status);
                break;
            default: break;
        }
        system.processLoginNotifications();
        checkEntries(system, channel.get());
    }

    system.friends().addComparator(OnlineFirst<FriendEntry>::make(true));
    system.friends().addComparator(CompareNameOnOwnWorld<FriendEntry>::make(host, false));
    system.friends().addComparator(CompareDefaultFriend::make(host, true));
    system.friends().sort();
    system.ignores().addComparator(CompareIgnoreOrder::make(false));
    system.ignores().sort();
    if (channel) {
        channel->addComparator(CompareRank<ChannelMember>::make(true));
        channel->addComparator(OwnWorldFirst<ChannelMember>::make(host, true));
        channel->addComparator(CompareName<ChannelMember>::make(true));
        channel->sort();
    }
    checkEntries(system, channel.get());
    return 0;
}
