/*
 * Turns social packet bodies into changes of the shared social models. The usual path is to decode
 * with a fresh error status, store or apply the result if there is one, and log the refusal
 * otherwise. Clan slots and offer slots are bounds-checked, and a slot number outside the range
 * changes nothing. Updates that alter a model need one that is already there: without a friend
 * channel or a filled clan slot they have no effect. Hiscore calls bypass the models and go
 * straight to the lookup.
 */
#include "tarnwick/morvith3/world/ClientSocialServices.h"

#include <array>
#include <cinttypes>
#include <memory>
#include <utility>

#include "core/ErrorStatus.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/social/ClanChannelDelta.h"
#include "tarnwick/morvith3/social/ClanSettingsDelta.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"
#include "tarnwick/morvith3/social/SocialModels.h"

namespace mrth::tarnwick {
namespace {

// A list update the social code refused stops there; what it applied
// before stays. A clan record or delta is refused whole.
void logRefused(const ErrorStatus& status) {
    // Callers pass the status on after a success too, so a status that has not failed must end
    // here without a log line.
    if (!status.Failed()) return;
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "Social list packet dropped: %s", status.Message().c_str());
}

// A negative length becomes 0. Cast directly, -1 would turn into the largest 64-bit value and
// claim a body of that size.
std::uint64_t lengthOf(std::int32_t length) {
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

// Slots 0..3 are the list; the separate slot is the listened one.
template <typename Model>
std::shared_ptr<Model>* slotOf(std::array<std::shared_ptr<Model>, SocialModels::ClanSlotCount>& list,
                               std::shared_ptr<Model>& separate, std::int32_t slot) {
    // The result points at the holder and not at the model, so that a caller can fill, replace or
    // empty the slot. Slot 2 gives the list's third entry, and a number that is neither in the
    // list nor the separate slot gives null.
    if (slot >= 0 && slot < SocialModels::ClanSlotCount)
        return &list[static_cast<std::size_t>(slot)];
    return slot == SocialServices::SeparateClanSlot ? &separate : nullptr;
}

}  // namespace

void ClientSocialServices::readFriendListUpdate(Buffer& body, std::int32_t length) {
    // Each call starts with a status of its own, so an earlier refusal cannot be logged again for
    // this packet.
    ErrorStatus status(ErrorDetails::Capture);
    m_models.friendSystem->readFriendListUpdate(body, lengthOf(length), status);
    logRefused(status);
}

void ClientSocialServices::setFriendListLoading() {
    m_models.friendSystem->setFriendListLoading();
}

void ClientSocialServices::readIgnoreListUpdate(Buffer& body, std::int32_t length) {
    ErrorStatus status(ErrorDetails::Capture);
    m_models.friendSystem->readIgnoreListUpdate(body, lengthOf(length), status);
    logRefused(status);
}

bool ClientSocialServices::updateFriendChannel(Buffer& body, std::int32_t version, bool leave) {
    // Leaving is settled before the body is touched and counts as handled, even when there was no
    // channel.
    if (leave) {
        m_models.friendChannel.reset();
        return true;
    }
    if (!m_models.friendChannel) {
        // The channel takes its host and name kind from the friend system, so both lists work with
        // the same client and the same kind of name. It is made before decoding and stays in the
        // models even if this first update is refused.
        const FriendSystem& friends = *m_models.friendSystem;
        m_models.friendChannel = std::make_unique<FriendChannel>(friends.host(), friends.nameKind());
    }
    ErrorStatus status(ErrorDetails::Capture);
    const bool handled = m_models.friendChannel->processFullUpdate(body, version, status);
    logRefused(status);
    return handled;
}

void ClientSocialServices::processFriendChannelUpdate(Buffer& body) {
    // A partial update has nothing to build on without a channel; the body is left unread.
    if (!m_models.friendChannel) return;
    ErrorStatus status(ErrorDetails::Capture);
    (void)m_models.friendChannel->processUpdate(body, status);
    logRefused(status);
}

void ClientSocialServices::sortFriendChannelUsers() {
    if (m_models.friendChannel) m_models.friendChannel->sort();
}

void ClientSocialServices::processLoginNotifications() {
    m_models.friendSystem->processLoginNotifications();
}

void ClientSocialServices::setClanChannel(std::int32_t slot, Buffer* body) {
    std::shared_ptr<ClanChannel>* held =
        slotOf(m_models.clanChannelSlots, m_models.listenedClanChannel, slot);
    // An unknown slot is dropped before decoding, with the body unread and no log line.
    if (held == nullptr) return;
    // No body means that the slot has no channel any more, which clanChannelName then reports as
    // false.
    if (body == nullptr) {
        held->reset();
        return;
    }
    ErrorStatus status(ErrorDetails::Capture);
    std::shared_ptr<ClanChannel> channel = ClanChannel::decode(*body, status);
    // A refused record leaves the slot as it was.
    if (channel)
        *held = std::move(channel);
    else
        logRefused(status);
}

void ClientSocialServices::applyClanChannelDelta(std::int32_t slot, Buffer& body) {
    ErrorStatus status(ErrorDetails::Capture);
    // Decoded ahead of the slot lookup, so a malformed delta is logged even when its slot is empty
    // or unknown.
    const std::unique_ptr<ClanChannelDelta> delta = ClanChannelDelta::decode(body, status);
    if (!delta) {
        logRefused(status);
        return;
    }
    std::shared_ptr<ClanChannel>* held =
        slotOf(m_models.clanChannelSlots, m_models.listenedClanChannel, slot);
    // A well-formed delta for an empty or unknown slot is dropped silently.
    if (held == nullptr || !*held) return;
    ClanChannel& channel = **held;
    // Copied before the delta is applied, so that the log line shows the values the channel held
    // when the delta was tested against it.
    const std::int64_t channelHash = channel.clanHash;
    const std::int64_t channelNumber = channel.updateNumber;
    // Out of turn or for another clan: dropped, as a fresh full channel
    // brings the slot back in step.
    if (!delta->applyToClanChannel(channel))
        LogManager::Instance().Log(
            0, LogManager::InfoLevel, __FILE__, __LINE__,
            "ClanChannelDelta.applyToClanChannel(): Credentials do not match!  cc.clanHash:%" PRId64
            " cc.updateNum:%" PRId64 " clanHash:%" PRId64 " updateNum:%" PRId64,
            channelHash, channelNumber, delta->clanHash, delta->updateNumber);
}

// Works as setClanChannel does, on the settings slots: no body empties the slot, a decoded record
// replaces it, and a refused one leaves it alone.
void ClientSocialServices::setClanSettings(std::int32_t slot, Buffer* body) {
    std::shared_ptr<ClanSettings>* held =
        slotOf(m_models.clanSettingsSlots, m_models.listenedClanSettings, slot);
    if (held == nullptr) return;
    if (body == nullptr) {
        held->reset();
        return;
    }
    ErrorStatus status(ErrorDetails::Capture);
    std::shared_ptr<ClanSettings> settings = ClanSettings::decode(*body, status);
    if (settings)
        *held = std::move(settings);
    else
        logRefused(status);
}

void ClientSocialServices::applyClanSettingsDelta(std::int32_t slot, Buffer& body) {
    ErrorStatus status(ErrorDetails::Capture);
    const std::unique_ptr<ClanSettingsDelta> delta = ClanSettingsDelta::decode(body, status);
    if (!delta) {
        logRefused(status);
        return;
    }
    std::shared_ptr<ClanSettings>* held =
        slotOf(m_models.clanSettingsSlots, m_models.listenedClanSettings, slot);
    // Unlike a channel delta, a settings delta has no result tested here, so a mismatch gives no
    // log line from this method.
    if (held != nullptr && *held) delta->applyToClanSettings(**held);
}

bool ClientSocialServices::clanChannelName(std::int32_t slot, std::string& name) {
    std::shared_ptr<ClanChannel>* held =
        slotOf(m_models.clanChannelSlots, m_models.listenedClanChannel, slot);
    // name is written only on success; on false it keeps what the caller had in it.
    if (held == nullptr || !*held) return false;
    name = (*held)->name;
    return true;
}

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

void ClientSocialServices::unknownHiscoreReply() {
    m_hiscores.unknownServerReply();
}

void ClientSocialServices::replaceOfferList(Buffer* body, std::int64_t serverTime) {
    // The old list goes first, so both a missing body and a refused one end with no list. On
    // success the offset is the local clock minus the server's: local 1000500 and server 1000000
    // give 500 milliseconds.
    m_models.offerList.reset();
    if (body == nullptr) return;
    ErrorStatus status(ErrorDetails::Capture);
    m_models.offerList = StockMarketOfferList::decode(*body, status);
    logRefused(status);
    // Ages are told by the clock that was read as the list arrived.
    if (m_models.offerList)
        m_models.offerList->timeOffsetMilliseconds =
            StockMarketOfferList::nowMilliseconds() - serverTime;
}

bool ClientSocialServices::readOffer(std::int32_t slot, Buffer& body) {
    // Tested before decoding, so a bad slot leaves the body unread.
    if (slot < 0 || slot >= StockMarketOffer::SlotCount) return false;
    ErrorStatus status(ErrorDetails::Capture);
    // Decoded into a local offer, so a body refused halfway does not leave a partly filled offer
    // in the slot.
    StockMarketOffer offer;
    if (!StockMarketOffer::decode(body, offer, status)) {
        logRefused(status);
        return false;
    }
    m_models.offers[static_cast<std::size_t>(slot)] = offer;
    return true;
}

void ClientSocialServices::setEmptyOffer(std::int32_t slot) {
    // The slot then holds a default-built offer, which differs from clearOffer, after which it
    // holds none.
    if (slot >= 0 && slot < StockMarketOffer::SlotCount)
        m_models.offers[static_cast<std::size_t>(slot)] = StockMarketOffer{};
}

void ClientSocialServices::clearOffer(std::int32_t slot) {
    if (slot >= 0 && slot < StockMarketOffer::SlotCount)
        m_models.offers[static_cast<std::size_t>(slot)].reset();
}

}  // namespace mrth::tarnwick
