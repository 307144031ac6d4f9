/*
 * Answers queries about object definitions and drives the item-name search that the client
 * services hold. execute uses two switches: the first takes the ops that need no object id or have
 * another argument above it, and the second takes those whose only argument is the id, popped and
 * looked up once for them all.
 */
#include "tarnwick/morvith3/script/ScriptOps4200.h"

#include <memory>

#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

// Option 1..5 of a list; empty outside.
std::string optionText(const std::array<std::string, 5>& options, std::int32_t option) {
    // Checked before the cast, since option 0 would wrap to a huge index. Option 1 reads entry 0
    // and option 5 entry 4.
    if (option < 1 || option > 5) return {};
    return options[static_cast<std::size_t>(option - 1)];
}

// The linked form: link when the template test holds and link >= 0.
std::int32_t linkedForm(std::int32_t obj, std::int32_t link, bool templateTest) {
    return templateTest && link >= 0 ? link : obj;
}

}  // namespace

ScriptOpResult ScriptOps4200::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 4210: {
            const std::int32_t tradeOnly = vm.popInt();
            const std::string text = vm.popString();
            vm.pushInt(vm.host().clientServices().searchItemNames(text, tradeOnly == 1));
            return ScriptOpResult::Continue;
        }
        case 4211:
            vm.pushInt(vm.host().clientServices().nextItemSearchResult());
            return ScriptOpResult::Continue;
        case 4212:
            vm.host().clientServices().resetItemSearchCursor();
            return ScriptOpResult::Continue;
        case 4201:
        case 4202: {
            const std::int32_t option = vm.popInt();
            const std::shared_ptr<const ObjType> obj = getObjType(vm.popInt());
            vm.pushString(optionText(
                opcode == 4201 ? obj->m_groundActions : obj->m_inventoryActions, option));
            return ScriptOpResult::Continue;
        }
        default:
            break;
    }
    // Checked before the pop, so an unknown opcode leaves the stack as it was. A new op past 4217
    // needs this bound raised, or its case is never reached.
    if (opcode < 4200 || opcode > 4217) return ScriptOpResult::UnknownOp;
    const std::int32_t id = vm.popInt();
    const std::shared_ptr<const ObjType> obj = getObjType(id);
    switch (opcode) {
        case 4200:
            vm.pushString(obj->m_name);
            break;
        case 4203:
            vm.pushInt(obj->m_cost);
            break;
        case 4204:
            vm.pushInt(obj->m_stackable == 1 ? 1 : 0);
            break;
        case 4205:
            // With m_notedId 12, an object whose m_notedTemplateId is -1 answers 12 here and its
            // own id from op 4206; with a template of 0 or more it is the reverse. Ops 4208 and
            // 4209 pair up the same way.
            vm.pushInt(linkedForm(id, obj->m_notedId, obj->m_notedTemplateId == -1));
            break;
        case 4206:
            vm.pushInt(linkedForm(id, obj->m_notedId, obj->m_notedTemplateId >= 0));
            break;
        case 4207:
            vm.pushInt(obj->m_members ? 1 : 0);
            break;
        case 4208:
            vm.pushInt(linkedForm(id, obj->m_placeholderId, obj->m_placeholderTemplateId == -1));
            break;
        case 4209:
            vm.pushInt(linkedForm(id, obj->m_placeholderId, obj->m_placeholderTemplateId >= 0));
            break;
        case 4213: {
            const std::int32_t index = obj->getShiftClickIndex();
            // Turned from 0-based to 1-based, so index 0 answers 1, the numbering op 4202 takes;
            // any negative index answers -1.
            vm.pushInt(index < 0 ? -1 : index + 1);
            break;
        }
        case 4214:
            vm.pushInt(obj->m_wearSlotA);
            break;
        case 4215:
            vm.pushInt(obj->m_wearSlotB);
            break;
        case 4216:
            vm.pushInt(obj->m_wearSlotC);
            break;
        case 4217:
            vm.pushInt(obj->m_unitValue);
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
