/*
 * Answers script reads about the player's own trading-post offers and about the offer list of one
 * item, and sorts that list in place. Each op fetches its data from the trading services when it
 * runs, so entry indexes follow the latest sort and a script should sort before it walks the
 * entries. Two further ops test whether an object can be traded and look up a price.
 */
#include "tarnwick/morvith3/script/ScriptOps3900.h"

#include <memory>

#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptTradingPostServices.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/StockMarketOffer.h"
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

namespace mrth::tarnwick {
namespace {

using Column = StockMarketOfferList::Column;
using Direction = StockMarketOfferList::Direction;

ScriptOpResult OwnOfferOp(ScriptVM& vm, const ScriptTradingPostServices& trading,
                          std::int32_t opcode) {
    const std::int32_t slot = vm.popInt();
    if (slot < 0 || slot >= StockMarketOffer::SlotCount) {
        vm.pushInt(0);
        return ScriptOpResult::Continue;
    }
    // Stands in for a slot that holds no offer, so the switch below reads default field values and
    // needs no null test in each case.
    static const StockMarketOffer Empty;
    const StockMarketOffer* held = trading.offer(slot);
    const StockMarketOffer& offer = held != nullptr ? *held : Empty;
    std::int32_t value = 0;
    switch (opcode) {
        case 3903:
            value = offer.type;
            break;
        case 3904:
            value = offer.item;
            break;
        case 3905:
            value = offer.price;
            break;
        case 3906:
            value = offer.count;
            break;
        case 3907:
            value = offer.completed;
            break;
        case 3908:
            value = offer.spent;
            break;
        // 3910 to 3913 each test the status for one value: 0, 2, 5 and 1 in that order. A status
        // outside these gives 0 from all four.
        case 3910:
            value = offer.status == 0 ? 1 : 0;
            break;
        case 3911:
            value = offer.status == 2 ? 1 : 0;
            break;
        case 3912:
            value = offer.status == 5 ? 1 : 0;
            break;
        default:
            value = offer.status == 1 ? 1 : 0;
            break;  // 3913
    }
    vm.pushInt(value);
    return ScriptOpResult::Continue;
}

ScriptOpResult SortOp(ScriptVM& vm, ScriptTradingPostServices& trading, std::int32_t opcode) {
    bool myWorldFirst = false;
    // Only 3916, the sort by world, has this extra operand, and it comes off before the direction.
    // The choice goes to the services before the list is looked up, so it is kept even when there
    // is no list to sort. The other sorts pass false.
    if (opcode == 3916) {
        myWorldFirst = vm.popInt() == 1;
        if (vm.status.Code() == 0) trading.setMyWorldFirst(myWorldFirst);
    }
    const Direction direction = vm.popInt() == 1 ? Direction::Ascending : Direction::Descending;
    StockMarketOfferList* list = trading.offerList();
    if (list == nullptr || vm.status.Code() != 0) return ScriptOpResult::Continue;
    // Indexed by opcode - 3914, so the order must follow the opcodes: 3916 gives index 2, the
    // world column. A new sort opcode needs its column at the matching place.
    static constexpr Column Columns[] = {Column::SellerName, Column::Price, Column::World,
                                         Column::Time, Column::Quantity};
    list->sort(Columns[opcode - 3914], direction, myWorldFirst, vm.host().gameServices().worldId());
    return ScriptOpResult::Continue;
}

ScriptOpResult ListEntryOp(ScriptVM& vm, ScriptTradingPostServices& trading, std::int32_t opcode) {
    const std::int32_t index = vm.popInt();
    const StockMarketOfferList* list = trading.offerList();
    // entry is null unless found is true, so each case has to test found before it reads a field.
    const bool found = list != nullptr && list->has(index);
    const StockMarketOfferListEntry* entry =
        found ? &list->entries[static_cast<std::size_t>(index)] : nullptr;
    switch (opcode) {
        case 3921:
            vm.pushString(found ? entry->sellerName : std::string());
            break;
        case 3922:
            vm.pushString(found ? entry->offerText : std::string());
            break;
        case 3923:
            vm.pushString(found ? ScriptOps3900::ageText(
                                      list->ageMilliseconds(index, trading.monotonicMilliseconds()))
                                : std::string());
            break;
        case 3920:
            vm.pushInt(found ? entry->world : 0);
            break;
        case 3924:
            vm.pushInt(found ? entry->offer.count : 0);
            break;
        case 3925:
            vm.pushInt(found ? entry->offer.price : 0);
            break;
        default:  // 3926: the list's item
            vm.pushInt(found ? entry->offer.item : 0);
            break;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

// Takes out whole hours, then whole minutes, and drops what is left below a second. 3725000 ms
// gives 1 hour with 125000 left, 2 minutes with 5000 left, then 5 seconds: "1:2:5". Hours don't
// roll over into days, so 90000000 ms gives "25:0:0".
std::string ScriptOps3900::ageText(std::int64_t milliseconds) {
    constexpr std::int64_t HourMilliseconds = 3600000;
    constexpr std::int64_t MinuteMilliseconds = 60000;
    const std::int64_t hours = milliseconds / HourMilliseconds;
    std::int64_t rest = milliseconds - hours * HourMilliseconds;
    const std::int64_t minutes = rest / MinuteMilliseconds;
    rest -= minutes * MinuteMilliseconds;
    const std::int64_t seconds = rest / 1000;
    return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
}

ScriptOpResult ScriptOps3900::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptTradingPostServices& trading = vm.host().tradingPostServices();
    // 3909 is kept out of this test, since OwnOfferOp would treat it as 3913 in its default case.
    if ((opcode >= 3903 && opcode <= 3908) || (opcode >= 3910 && opcode <= 3913))
        return OwnOfferOp(vm, trading, opcode);
    if (opcode >= 3914 && opcode <= 3918) return SortOp(vm, trading, opcode);
    if (opcode >= 3920 && opcode <= 3926) return ListEntryOp(vm, trading, opcode);
    switch (opcode) {
        case 3919: {
            const StockMarketOfferList* list = trading.offerList();
            vm.pushInt(list != nullptr ? list->count() : 0);
            return ScriptOpResult::Continue;
        }
        case 3931: {
            // A missing definition comes back with id -1.
            const std::shared_ptr<const ObjType> obj = getObjType(vm.popInt());
            // Testing the id takes the place of a null test, so this relies on getObjType
            // returning an object for unknown ids as well.
            vm.pushInt(obj->m_id != -1 && obj->m_tradeable ? 1 : 0);
            return ScriptOpResult::Continue;
        }
        case 3932: {
            const std::int32_t item = vm.popInt();
            ScriptPrice price;
            // After a failed pop no lookup is made, and the default ScriptPrice supplies the
            // status.
            if (vm.status.Code() == 0) price = trading.lookupPrice(item);
            // Only status 2 comes with a usable price; for the others the script gets -1. Two ints
            // are pushed, the status first, so the price is the first one the script pops.
            if (price.status != 2) price.price = -1;
            vm.pushInt(price.status);
            vm.pushInt(price.price);
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
