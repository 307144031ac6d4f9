/*
 * Lets scripts read clan settings and clan channels and send a few member packets. A select op
 * stores a shared pointer in the VM, and the later reads work on that stored object until another
 * select succeeds. The packet ops instead fetch the channel from the clan services at the time of
 * the call. Dispatch handles the selects, the two slot-based packet ops and the friend channel
 * test first, then passes the remaining opcodes by range to the settings or channel reader.
 */
#include "tarnwick/morvith3/script/ScriptOps3800.h"

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/script/ScriptClanServices.h"
#include "tarnwick/morvith3/script/ScriptFriendServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanSettings.h"

namespace mrth::tarnwick {
namespace {

// Rank of a channel member that the member packets are sent for.
constexpr std::int32_t UnrankedMember = -1;

// Sets status code 1 with the message as text. Passing it through "%s" keeps a percent sign in it
// from being read as a format.
ScriptOpResult NoSelection(ScriptVM& vm, const char* message) {
    vm.status.SetFormatted(1, "%s", message);
    return ScriptOpResult::Abort;
}

// The index is tested before the cast, since a negative one would become a huge size_t. The result
// points into the channel's own member vector, so the caller must keep the channel alive while
// using it.
const ClanChannel::Member* ChannelMember(const ClanChannel* channel, std::int32_t index) {
    if (channel == nullptr || !channel->hasMember(index)) return nullptr;
    return &channel->members[static_cast<std::size_t>(index)];
}

// The member at position of a name-sorted index, -1 outside it.
std::int32_t SortedMember(const std::vector<std::int32_t>& sorted, std::int32_t position) {
    // The sorted vector holds member indexes in name order, so the result can be fed to the ops
    // that take a member index. With sorted = {4, 0, 3}, position 2 gives member 3 and position 3
    // gives -1.
    return position >= 0 && position < static_cast<std::int32_t>(sorted.size())
               ? sorted[static_cast<std::size_t>(position)]
               : -1;
}

// 3800 and 3850 take no operand and select what the client listens to, recorded as slot -1; 3801
// and 3851 pop a slot. The shared pointer moved into the VM keeps the selected object alive for
// later reads, even if the services let go of theirs.
ScriptOpResult SelectOp(ScriptVM& vm, ScriptClanServices& clans, std::int32_t opcode) {
    if (opcode == 3800 || opcode == 3801) {
        const std::int32_t slot = opcode == 3800 ? -1 : vm.popInt();
        std::shared_ptr<const ClanSettings> settings =
            opcode == 3800 ? clans.listenedClanSettings() : clans.clanSettings(slot);
        // A failed select changes nothing, so an earlier selection stays in force. A script has to
        // look at the pushed 0, or its next reads answer from the old settings. The status test
        // keeps a slot from a failed pop from replacing the selection.
        const bool found = settings != nullptr && vm.status.Code() == 0;
        if (found) {
            vm.activeClanSettings = std::move(settings);
            vm.activeClanSettingsSlot = slot;
        }
        vm.pushInt(found ? 1 : 0);
    } else {
        const std::int32_t slot = opcode == 3850 ? -1 : vm.popInt();
        std::shared_ptr<const ClanChannel> channel =
            opcode == 3850 ? clans.listenedClanChannel() : clans.clanChannel(slot);
        const bool found = channel != nullptr && vm.status.Code() == 0;
        if (found) {
            vm.activeClanChannel = std::move(channel);
            // The listened channel's slot too, so that 3859 names the
            // selected channel and not the last slotted one.
            vm.activeClanChannelSlot = slot;
        }
        vm.pushInt(found ? 1 : 0);
    }
    return ScriptOpResult::Continue;
}

// 3819 and 3821: a member of the channel in slot.
ScriptOpResult ChannelMemberPacketOp(ScriptVM& vm, ScriptClanServices& clans, std::int32_t opcode) {
    // The slot comes off first, then the flag for 3821 only, then the member index. Neither op
    // pushes a result, so a script can't tell whether a packet was sent.
    const std::int32_t slot = vm.popInt();
    const std::int32_t flag = opcode == 3821 ? vm.popInt() : 0;
    const std::int32_t index = vm.popInt();
    if (vm.status.Code() != 0) return ScriptOpResult::Continue;
    // This local shared pointer has to outlive the sends below, because member points into the
    // channel.
    const std::shared_ptr<const ClanChannel> channel = clans.clanChannel(slot);
    const ClanChannel::Member* member = ChannelMember(channel.get(), index);
    if (member == nullptr) return ScriptOpResult::Continue;
    // 3821 sends for a member of whatever rank and reduces the flag to 0 or 1, while 3819 sends
    // only for a member whose rank is -1.
    if (opcode == 3821)
        clans.sendClanSettingsMember(slot, index, flag == 1 ? 1 : 0, member->name.displayText());
    else if (member->rank == UnrankedMember)
        clans.sendClanMember(slot, index, member->rank, member->name.displayText());
    return ScriptOpResult::Continue;
}

ScriptOpResult SettingsOp(ScriptVM& vm, std::int32_t opcode) {
    // The selection is tested before an operand is popped, so on an abort the operands are still
    // on the stack.
    if (vm.activeClanSettings == nullptr) return NoSelection(vm, "No clan settings selected");
    const ClanSettings& settings = *vm.activeClanSettings;
    // Gives null for an index outside the member list, which lets each case below choose its own
    // neutral value.
    const auto member = [&](std::int32_t index) -> const ClanSettings::Member* {
        return settings.hasMember(index) ? &settings.members[static_cast<std::size_t>(index)]
                                         : nullptr;
    };
    switch (opcode) {
        case 3802:
            vm.pushString(settings.name);
            break;
        case 3803:
            vm.pushInt(settings.baseFlag ? 1 : 0);
            break;
        case 3804:
            vm.pushInt(settings.baseOption1);
            break;
        case 3805:
            vm.pushInt(settings.baseOption2);
            break;
        case 3806:
            vm.pushInt(settings.baseOption3);
            break;
        case 3807:
            vm.pushInt(settings.baseOption4);
            break;
        case 3809:
            vm.pushInt(settings.memberCount());
            break;
        case 3810: {
            const ClanSettings::Member* m = member(vm.popInt());
            vm.pushString(m != nullptr ? m->name : std::string());
            break;
        }
        case 3811: {
            const ClanSettings::Member* m = member(vm.popInt());
            vm.pushInt(m != nullptr ? m->rank : -1);
            break;
        }
        case 3812:
            vm.pushInt(settings.bannedCount());
            break;
        case 3813: {
            const std::int32_t index = vm.popInt();
            vm.pushString(settings.hasBanned(index)
                              ? settings.bannedNames[static_cast<std::size_t>(index)]
                              : std::string());
            break;
        }
        case 3814: {
            // The operands come off in reverse: the last bit, the first bit, then the member
            // index. The index is passed on unchecked here, so getMemberBits has to deal with one
            // outside the list.
            const std::int32_t lastBit = vm.popInt();
            const std::int32_t firstBit = vm.popInt();
            const std::int32_t index = vm.popInt();
            vm.pushInt(settings.getMemberBits(index, firstBit, lastBit));
            break;
        }
        case 3815:
            // The owner here and the successor below are given as indexes into the member list,
            // not as names; 3810 turns such an index into a name.
            vm.pushInt(settings.ownerIndex);
            break;
        case 3816:
            vm.pushInt(settings.successorIndex);
            break;
        case 3817:
            vm.pushInt(settings.findMember(vm.popString()));
            break;
        case 3818:
            vm.pushInt(SortedMember(settings.getSortedMemberIndex(), vm.popInt()));
            break;
        case 3820: {
            const ClanSettings::Member* m = member(vm.popInt());
            vm.pushInt(m != nullptr ? m->joinValue : 0);
            break;
        }
        default: {  // 3822
            const ClanSettings::Member* m = member(vm.popInt());
            vm.pushInt(m != nullptr && m->flag ? 1 : 0);
            break;
        }
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult ChannelOp(ScriptVM& vm, ScriptClanServices& clans, std::int32_t opcode) {
    if (vm.activeClanChannel == nullptr) return NoSelection(vm, "No clan channel selected");
    const ClanChannel& channel = *vm.activeClanChannel;
    switch (opcode) {
        case 3852:
            vm.pushString(channel.name);
            break;
        case 3853:
            vm.pushInt(channel.rankLimit1);
            break;
        case 3854:
            vm.pushInt(channel.rankLimit2);
            break;
        case 3855:
            vm.pushInt(channel.getMemberCount());
            break;
        case 3856: {
            const ClanChannel::Member* m = ChannelMember(&channel, vm.popInt());
            vm.pushString(m != nullptr ? m->name.displayText() : std::string());
            break;
        }
        case 3857: {
            const ClanChannel::Member* m = ChannelMember(&channel, vm.popInt());
            // A member whose rank is -1 reads the same as an index outside the channel. A script
            // that must tell them apart compares the index with the count from 3855.
            vm.pushInt(m != nullptr ? m->rank : -1);
            break;
        }
        case 3858: {
            const ClanChannel::Member* m = ChannelMember(&channel, vm.popInt());
            vm.pushInt(m != nullptr ? m->world : 0);
            break;
        }
        case 3859: {
            // The index is looked up in the channel the services hold now, not in the selected
            // object, which may be an older one kept alive by the VM. A negative slot stands for
            // the listened channel, as the select op recorded it. The packet goes out only for a
            // member of rank -1, and nothing is pushed.
            const std::int32_t index = vm.popInt();
            if (vm.status.Code() != 0) break;
            const std::int32_t slot = vm.activeClanChannelSlot;
            const std::shared_ptr<const ClanChannel> target =
                slot < 0 ? clans.listenedClanChannel() : clans.clanChannel(slot);
            const ClanChannel::Member* m = ChannelMember(target.get(), index);
            if (m != nullptr && m->rank == UnrankedMember)
                clans.sendClanChannelMember(slot, index, m->rank, m->name.displayText());
            break;
        }
        case 3860:
            vm.pushInt(channel.findMember(vm.popString()));
            break;
        default:  // 3861
            vm.pushInt(SortedMember(channel.getSortedMemberIndex(), vm.popInt()));
            break;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

// The opcodes in this switch need no selection, so they are taken out before the range tests
// below.
ScriptOpResult ScriptOps3800::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptClanServices& clans = vm.host().clanServices();
    switch (opcode) {
        case 3800:
        case 3801:
        case 3850:
        case 3851:
            return SelectOp(vm, clans, opcode);
        case 3819:
        case 3821:
            return ChannelMemberPacketOp(vm, clans, opcode);
        case 3890:
            vm.pushInt(vm.host().friendServices().channelJoined() ? 1 : 0);
            return ScriptOpResult::Continue;
        default:
            break;
    }
    // 3819 and 3821 lie inside this range but have already returned above, which leaves 3822 as
    // the one opcode that reaches the default case of SettingsOp. 3808 is left out so that it ends
    // as unknown and isn't read as 3822.
    if (opcode >= 3802 && opcode <= 3822 && opcode != 3808) return SettingsOp(vm, opcode);
    if (opcode >= 3852 && opcode <= 3861) return ChannelOp(vm, clans, opcode);
    return ScriptOpResult::UnknownOp;
}

}  // namespace mrth::tarnwick
