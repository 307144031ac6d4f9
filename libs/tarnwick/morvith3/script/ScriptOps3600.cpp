/*
 * Gives scripts access to the friend list, the ignore list and the friend channel, through
 * ScriptFriendServices. execute picks one of three handlers by opcode range: list entries and
 * edits, the channel, and sorting. Reads check that the list is available and the index valid, and
 * fall back to 0, an empty string or a negative count. Ops that send a request or change a list by
 * name first pop their arguments and then act only while the VM's status is 0. Sorting is spread
 * over separate ops that clear a list's orders, add one, and sort.
 */
#include "tarnwick/morvith3/script/ScriptOps3600.h"

#include <string>

#include "tarnwick/morvith3/script/ScriptFriendServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {
namespace {

using List = ScriptUserList;
using Order = ScriptUserOrder;

bool FriendListsLoaded(const ScriptFriendServices& social) {
    return social.friendListState() == ScriptFriendServices::FriendListLoaded;
}

// Whether index names an entry of a list that exists.
bool FriendEntryIndex(const ScriptFriendServices& social, List list, std::int32_t index) {
    // The channel list exists while a channel is joined; friends and ignores both depend on the
    // friend list state. With 5 entries the valid indexes are 0 to 4.
    const bool exists = list == List::Channel ? social.channelJoined() : FriendListsLoaded(social);
    return exists && index >= 0 && index < social.count(list);
}

// Pushes two strings whether or not the entry exists, so the script can pop a fixed number. The
// previous name ends up on top.
void PushEntryNames(ScriptVM& vm, const ScriptFriendServices& social, List list) {
    const std::int32_t index = vm.popInt();
    const bool found = FriendEntryIndex(social, list, index);
    vm.pushString(found ? social.entryName(list, index) : std::string());
    vm.pushString(found ? social.entryPreviousName(list, index) : std::string());
}

// Prepares a name for the 3609 and 3623 checks by dropping a leading icon tag. The stripped result
// is a view into text, so text has to be a named local that lives until the PlayerName has been
// built.
PlayerName PopTypedName(ScriptVM& vm, const ScriptFriendServices& social) {
    const std::string text = vm.popString();
    return PlayerName(ScriptOps3600::stripIconTag(text, social), social.nameKind());
}

// The list and comparator each sorting op adds; false for the others.
bool SortingOrder(std::int32_t opcode, List& list, Order& order) {
    // Indexed by the opcode's distance from 3629 for friends, or from 3645 for the channel, so the
    // entries must stay in opcode order. For example, 3632 is index 3, ChangeOrder, and so is
    // 3648.
    static constexpr Order FriendOrders[] = {
        Order::DefaultFriend,     Order::Name,    Order::World,
        Order::ChangeOrder,       Order::Online,  Order::OnlineName,
        Order::OnlineChangeOrder, Order::MyWorld, Order::MyWorldName,
        Order::MyWorldChangeOrder};
    if (opcode >= 3629 && opcode <= 3638) {
        list = List::Friends;
        order = FriendOrders[opcode - 3629];
    } else if (opcode == 3641 || opcode == 3642) {
        list = List::Ignores;
        order = opcode == 3641 ? Order::IgnoreOrder : Order::Name;
    } else if (opcode >= 3645 && opcode <= 3654) {
        list = List::Channel;
        // 3645 and 3646 both add the name order.
        order = opcode == 3645 ? Order::Name : FriendOrders[opcode - 3645];
    } else if (opcode == 3656 || opcode == 3657) {
        list = opcode == 3656 ? List::Friends : List::Channel;
        order = Order::Rank;
    } else {
        // list and order are left as the caller set them.
        return false;
    }
    return true;
}

ScriptOpResult FriendListOp(ScriptVM& vm, ScriptFriendServices& social, std::int32_t opcode) {
    switch (opcode) {
        case 3600: {
            const std::int32_t state = social.friendListState();
            // Lets a script tell the states apart: -2 is not loaded, -1 is loading, and 0 is a
            // list that has loaded but is empty.
            vm.pushInt(state == ScriptFriendServices::FriendListNotLoaded ? -2
                       : state == ScriptFriendServices::FriendListLoading
                           ? -1
                           : social.count(List::Friends));
            break;
        }
        case 3601:
            PushEntryNames(vm, social, List::Friends);
            break;
        case 3602:
        case 3603: {
            const std::int32_t index = vm.popInt();
            std::int32_t value = 0;
            // The index has already been popped, so a bad one still costs the script one argument
            // and yields one result, 0.
            if (FriendEntryIndex(social, List::Friends, index))
                value = opcode == 3602 ? social.entryWorld(List::Friends, index)
                                       : social.entryRank(List::Friends, index);
            vm.pushInt(value);
            break;
        }
        case 3604: {
            const std::int32_t rank = vm.popInt();
            const std::string name = vm.popString();
            // Both arguments are off the stack before the test, so an error already recorded in
            // the status, including one from these pops, stops the request without changing what
            // is consumed.
            if (vm.status.Code() == 0) social.sendFriendRank(name, rank);
            break;
        }
        case 3605:
        case 3606:
        case 3607:
        case 3608: {
            const std::string name = vm.popString();
            if (vm.status.Code() != 0) break;
            if (opcode == 3605) social.addFriend(name);
            if (opcode == 3606) social.removeFriend(name);
            if (opcode == 3607) social.addIgnore(name);
            if (opcode == 3608) social.removeIgnore(name);
            break;
        }
        case 3609:
            vm.pushInt(social.isFriend(PopTypedName(vm, social)) ? 1 : 0);
            break;
        case 3621:
            // Here a list that is still loading and one not loaded both read -1, unlike in 3600.
            vm.pushInt(FriendListsLoaded(social) ? social.count(List::Ignores) : -1);
            break;
        case 3622:
            PushEntryNames(vm, social, List::Ignores);
            break;
        default:  // 3623
            vm.pushInt(social.isIgnored(PopTypedName(vm, social)) ? 1 : 0);
            break;
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult FriendChannelOp(ScriptVM& vm, ScriptFriendServices& social, std::int32_t opcode) {
    // Read once for the whole op. Outside a channel the texts are empty and the numbers 0, so a
    // count of 0 does not prove that a channel is joined.
    const bool joined = social.channelJoined();
    switch (opcode) {
        case 3611:
            vm.pushString(joined ? social.channelName() : std::string());
            break;
        case 3625:
            vm.pushString(joined ? social.channelOwner() : std::string());
            break;
        case 3612:
            vm.pushInt(joined ? social.count(List::Channel) : 0);
            break;
        case 3616:
            vm.pushInt(joined ? social.channelKickRank() : 0);
            break;
        case 3618:
            vm.pushInt(joined ? social.channelOwnRank() : 0);
            break;
        case 3613: {
            const std::int32_t index = vm.popInt();
            vm.pushString(FriendEntryIndex(social, List::Channel, index)
                              ? social.entryName(List::Channel, index)
                              : std::string());
            break;
        }
        case 3614:
        case 3615:
        case 3624:
        case 3626:
        case 3627: {
            const std::int32_t index = vm.popInt();
            std::int32_t value = 0;
            // The member checks below take a bare index, so this test must come before them.
            if (FriendEntryIndex(social, List::Channel, index)) {
                if (opcode == 3614) value = social.entryWorld(List::Channel, index);
                if (opcode == 3615) value = social.entryRank(List::Channel, index);
                if (opcode == 3624) value = social.memberIsLocalPlayer(index) ? 1 : 0;
                if (opcode == 3626) value = social.memberIsFriend(index) ? 1 : 0;
                if (opcode == 3627) value = social.memberIsIgnored(index) ? 1 : 0;
            }
            vm.pushInt(value);
            break;
        }
        case 3617: {
            const std::string name = vm.popString();
            if (vm.status.Code() == 0 && joined) social.sendChannelKick(name);
            break;
        }
        case 3619: {
            const std::string name = vm.popString();
            // An empty name is refused because that is what 3620 sends on purpose; without the
            // test, a blank entry here would make the same request.
            if (vm.status.Code() == 0 && !name.empty()) social.sendChannelJoin(name);
            break;
        }
        // execute routes 3611 to 3620 and 3624 to 3627 here, and 3620 is the one without its own
        // case.
        default:  // 3620
            social.sendChannelJoin({});
            break;
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult FriendSortingOp(ScriptVM& vm, ScriptFriendServices& social, std::int32_t opcode) {
    List list = List::Friends;
    Order order = Order::Name;
    // Ops that add an order are handled first; the switch below is left with clearing and sorting.
    if (SortingOrder(opcode, list, order)) {
        // Any value other than 1 means descending. The flag is popped even if the order is then
        // not added.
        const bool ascending = vm.popInt() == 1;
        if (vm.status.Code() == 0 && (list != List::Channel || social.channelJoined()))
            social.addOrder(list, order, ascending);
        return ScriptOpResult::Continue;
    }
    switch (opcode) {
        case 3628:
        case 3640:
        case 3644:
            list = opcode == 3628 ? List::Friends : opcode == 3640 ? List::Ignores : List::Channel;
            // Channel ops do nothing outside a channel, while friends and ignores are passed on in
            // any load state.
            if (list != List::Channel || social.channelJoined()) social.clearOrder(list);
            break;
        case 3639:
        case 3643:
        case 3655:
            list = opcode == 3639 ? List::Friends : opcode == 3643 ? List::Ignores : List::Channel;
            // Adding an order does not call sort here, so a script has to run this op after its
            // adding ops.
            if (list != List::Channel || social.channelJoined()) social.sort(list);
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

// Removes one icon tag from the front of a name: "<img=2>Zed" becomes "Zed" if 2 is a known icon
// id. Text without a complete, known tag comes back unchanged, and a tag further in is left alone.
std::string_view ScriptOps3600::stripIconTag(std::string_view text,
                                             const ScriptFriendServices& services) {
    constexpr std::string_view Open = "<img=";
    // Nine digits reach at most 999999999, which fits 32 bits; a tenth could overflow id. A longer
    // number stops the loop on a digit instead of '>', so the text is returned whole.
    constexpr std::size_t MaxDigits = 9;
    if (text.substr(0, Open.size()) != Open) return text;
    std::size_t end = Open.size();
    std::int32_t id = 0;
    while (end < text.size() && end - Open.size() < MaxDigits && text[end] >= '0' &&
           text[end] <= '9')
        id = id * 10 + (text[end++] - '0');
    // The length test must come before text[end], since a text such as "<img=12" ends right after
    // its digits. The icon lookup comes last and sees just well-formed ids.
    if (end == Open.size() || end >= text.size() || text[end] != '>' || !services.isIconId(id))
        return text;
    // The result points into the caller's characters and is valid only as long as they are.
    return text.substr(end + 1);
}

ScriptOpResult ScriptOps3600::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptFriendServices& social = vm.host().friendServices();
    // The handlers treat their last opcode as the default case, so these ranges must not be
    // widened without adding cases there. 3610 falls in no range and is unknown.
    if ((opcode >= 3600 && opcode <= 3609) || (opcode >= 3621 && opcode <= 3623))
        return FriendListOp(vm, social, opcode);
    if ((opcode >= 3611 && opcode <= 3620) || (opcode >= 3624 && opcode <= 3627))
        return FriendChannelOp(vm, social, opcode);
    if (opcode >= 3628 && opcode <= 3657) return FriendSortingOp(vm, social, opcode);
    return ScriptOpResult::UnknownOp;
}

}  // namespace mrth::tarnwick
