// Server packets for chat messages, social lists and the trading post.
#include "core/LogManager.h"
#include "core/NameCodec.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/SentenceCase.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/StockMarketOffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/SocialServices.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t SeparateClanBit = 0x80;

std::string withRankIcon(const Client::PlayerRights& rank, const std::string& sender) {
    return rank.iconId != -1 ? ChatHistory::imgTag(rank.iconId) + sender : sender;
}

// The text as shown in chat: markup quoted, optionally in sentence case.
std::string shownChatText(const std::string& decoded, bool sentenceCase) {
    std::string text = Font::quoteMarkup(decoded);
    if (sentenceCase) toSentenceCase(text);
    return text;
}

// Marks the body as malformed: the dispatcher refuses the packet.
void refuseBody(Buffer& body) {
    body.setPosition(body.capacity());
    (void)body.readUnsignedByte();
}

}  // namespace

std::int32_t Client::clanSlot(std::int32_t slotByte) {
    return slotByte >= 0 && slotByte <= 3 ? slotByte : SocialServices::SeparateClanSlot;
}

bool Client::readChatText(Buffer& body, std::string& text) {
    // Without the codec the text cannot be read: the message is dropped.
    if (m_huffmanCodec == nullptr) return false;
    if (m_huffmanCodec->decode(body, text)) return true;
    refuseBody(body);
    return false;
}

bool Client::handleChatPacket(std::int32_t type, Buffer& body, bool& more) {
    more = true;
    ServerValueState& values = *m_serverValueState;
    SocialServices& social = *m_socialServices;
    const std::int32_t cycle = m_interfaceCycle;
    switch (type) {
        case 45: {
            const std::string sender = body.readString();
            const std::int32_t high = body.readUnsignedShort();
            const std::int32_t low = body.readUnsignedMedium();
            const std::int32_t rankIndex = body.readUnsignedByte();
            std::string decoded;
            if (body.hasOverrun() || !readChatText(body, decoded)) return true;
            const std::int64_t id = RecentMessageIds::makeId(high, low);
            if (m_entityServices->isIgnored(PlayerName(sender)) ||
                values.recentMessages.contains(id) || m_view.specialArea != 0)
                return true;
            values.recentMessages.record(id);
            const PlayerRights& rank = getPlayerRights(rankIndex);
            addMessage(rank.staff ? 7 : 3, withRankIcon(rank, sender),
                       shownChatText(decoded, true));
            return true;
        }
        case 97: {
            const std::string recipient = body.readString();
            std::string decoded;
            if (body.hasOverrun() || !readChatText(body, decoded)) return true;
            addMessage(6, recipient, shownChatText(decoded, true));
            return true;
        }
        case 65: {
            const std::string sender = body.readString();
            const std::int64_t channel = body.readLong();
            const std::int32_t high = body.readUnsignedShort();
            const std::int32_t low = body.readUnsignedMedium();
            const std::int32_t rankIndex = body.readUnsignedByte();
            std::string decoded;
            if (body.hasOverrun() || !readChatText(body, decoded)) return true;
            const std::int64_t id = RecentMessageIds::makeId(high, low);
            const PlayerRights& rank = getPlayerRights(rankIndex);
            if (values.recentMessages.contains(id) ||
                (rank.ignorable && m_entityServices->isIgnored(PlayerName(sender))))
                return true;
            values.recentMessages.record(id);
            addChannelMessage(9, withRankIcon(rank, sender), shownChatText(decoded, true),
                              NameCodec::toDisplayName(channel));
            return true;
        }
        case 35: {
            const std::int32_t slotByte = body.readUnsignedByte();
            const std::string sender = body.readString();
            const std::int32_t high = body.readUnsignedShort();
            const std::int32_t low = body.readUnsignedMedium();
            const std::int32_t rankIndex = body.readUnsignedByte();
            std::string decoded;
            if (body.hasOverrun() || !readChatText(body, decoded)) return true;
            std::string channel;
            const std::int64_t id = RecentMessageIds::makeId(high, low);
            const PlayerRights& rank = getPlayerRights(rankIndex);
            if (!social.clanChannelName(clanSlot(slotByte), channel) ||
                values.recentMessages.contains(id) ||
                (rank.ignorable && m_entityServices->isIgnored(PlayerName(sender))))
                return true;
            values.recentMessages.record(id);
            addChannelMessage((slotByte & SeparateClanBit) != 0 ? 44 : 41,
                              withRankIcon(rank, sender), shownChatText(decoded, false), channel);
            return true;
        }
        case 84: {
            const std::int32_t slotByte = body.readUnsignedByte();
            const std::int32_t high = body.readUnsignedShort();
            const std::int32_t low = body.readUnsignedMedium();
            std::string decoded;
            if (body.hasOverrun() || !readChatText(body, decoded)) return true;
            std::string channel;
            const std::int64_t id = RecentMessageIds::makeId(high, low);
            if (!social.clanChannelName(clanSlot(slotByte), channel) ||
                values.recentMessages.contains(id))
                return true;
            values.recentMessages.record(id);
            addChannelMessage((slotByte & SeparateClanBit) != 0 ? 46 : 43, {}, decoded, channel);
            return true;
        }
        case 102: {
            const std::int32_t messageType = body.readUnsignedSmart();
            const std::int32_t flag = body.readUnsignedByte();
            std::string sender;
            if (flag == 1) sender = body.readString();
            const std::string text = body.readString();
            if (body.hasOverrun()) return true;
            if (!sender.empty() && m_entityServices->isIgnored(PlayerName(sender))) return true;
            addMessage(messageType, sender, text);
            return true;
        }
        case 20:
            (void)body.readString();
            return true;

        // Social lists.
        case 90:
            social.readFriendListUpdate(body, static_cast<std::int32_t>(body.capacity()));
            markSocialListUpdated();
            return true;
        case 49:
            social.setFriendListLoading();
            markSocialListUpdated();
            return true;
        case 23:
            social.readIgnoreListUpdate(body, static_cast<std::int32_t>(body.capacity()));
            markSocialListUpdated();
            return true;
        case 15:
        case 103:
            (void)social.updateFriendChannel(body, type == 15 ? 2 : 1, body.capacity() == 0);
            markFriendChannelUpdated();
            return true;
        case 89:
            social.processFriendChannelUpdate(body);
            markFriendChannelUpdated();
            return true;
        case 62:
        case 44: {
            const std::int32_t slotByte = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            if (type == 62) {
                values.clanChannelStamp = cycle;
                // A new channel changes who counts as a clan mate too, or
                // the players' cached answers would outlive it.
                values.clanChanged = true;
            } else {
                markClanUpdated();
            }
            Buffer* rest = body.capacity() == 1 ? nullptr : &body;
            if (type == 62)
                social.setClanChannel(clanSlot(slotByte), rest);
            else
                social.setClanSettings(clanSlot(slotByte), rest);
            return true;
        }
        case 3:
        case 63: {
            const std::int32_t slotByte = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            if (type == 3) {
                markClanUpdated();
                social.applyClanChannelDelta(clanSlot(slotByte), body);
            } else {
                // A settings delta moves the stamp alone.
                values.clanStamp = cycle;
                social.applyClanSettingsDelta(clanSlot(slotByte), body);
            }
            return true;
        }
        case 107: {
            const std::int32_t number = body.readUnsignedByte();
            const std::int32_t status = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            if (number != social.hiscoreLookupNumber()) return true;
            social.cancelHiscoreTimeout();
            if (status == 0) {
                social.readHiscoreResults(body);
            } else if (status == 1) {
                const std::string error = body.readString();
                if (body.hasOverrun()) return true;
                social.failHiscoreLookup(error);
            } else {
                social.unknownHiscoreReply();
            }
            return true;
        }

        // Trading post.
        case 43: {
            const std::int32_t present = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            if (present == 1) {
                const std::int64_t serverTime = body.readLong();
                if (body.hasOverrun()) return true;
                social.replaceOfferList(&body, serverTime);
            } else {
                social.replaceOfferList(nullptr, 0);
            }
            values.offerListStamp = cycle;
            return true;
        }
        case 68: {
            const std::int32_t slot = body.readUnsignedByte();
            const std::int32_t state = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            // The record after the slot byte is the same size whatever it holds.
            const std::uint64_t recordEnd = body.position() - 1 + StockMarketOffer::RecordBytes;
            if (slot >= StockMarketOffer::SlotCount) {
                LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                           "Packet 68: offer slot %d outside its table, ignored",
                                           slot);
            } else if (state == 0) {
                social.setEmptyOffer(slot);
            } else {
                body.setPosition(body.position() - 1);
                if (!social.readOffer(slot, body)) social.clearOffer(slot);
            }
            body.setPosition(recordEnd);
            if (body.position() > body.capacity()) refuseBody(body);
            values.offerStamp = cycle;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace mrth::tarnwick
