// The four entry points: script events, trigger scripts, item scripts and
// the on-load scripts of an interface.

#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {
namespace {

// An empty handle gives -1, so a placeholder for a component the event lacks still becomes an
// ordinary int for the script.
std::int32_t idOf(const ComponentHandle& component) {
    return component ? component->id : -1;
}
std::int32_t childOf(const ComponentHandle& component) {
    return component ? component->childIndex : -1;
}

// Swaps an int argument that equals one of the event's placeholder constants for the live value
// and hands back the rest as they are. The match is by value alone, so a listener cannot pass one
// of those constants as a literal.
std::int32_t substitute(const ScriptEvent& event, std::int32_t value) {
    switch (value) {
        case ScriptEvent::MouseX:
            return event.mouseX;
        case ScriptEvent::MouseY:
            return event.mouseY;
        case ScriptEvent::ComponentId:
            return idOf(event.component);
        case ScriptEvent::OpIndex:
            return event.opIndex;
        case ScriptEvent::ComponentChild:
            return childOf(event.component);
        case ScriptEvent::DragTargetId:
            return idOf(event.dragTarget);
        case ScriptEvent::DragTargetChild:
            return childOf(event.dragTarget);
        case ScriptEvent::KeyCode:
            return event.keyCode;
        case ScriptEvent::KeyChar:
            return event.keyChar;
        default:
            return value;
    }
}

void logRefusedStart(const char* what) {
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "%s asked for while a script runs; not run", what);
}

}  // namespace

// The first argument picks the script and the others fill its locals in order, counted apart for
// ints and strings. With the arguments Int 500, Int 7, String "a", Int 9, script 500 starts with
// int locals 7 and 9 and string local "a".
void ScriptVM::runScriptEventWithBudget(const ScriptEvent& event, std::int32_t budget) {
    // An event that arrives during a run is logged and lost, unlike a trigger script, which is
    // queued.
    if (m_running) return logRefusedStart("script event");
    if (event.args.empty()) return;
    const ScriptValue& head = event.args.front();
    ClientScriptHandle script;
    if (event.trigger >= ScriptEvent::FirstMapElementTrigger &&
        event.trigger <= ScriptEvent::LastMapElementTrigger) {
        if (head.kind != ScriptValue::Element) return;
        // Both fields are set before the element and its script are looked up, so they keep the
        // new values even when one of the next returns ends the event.
        activeMapElement = head.intValue;
        activeMapElementCoords = {head.elementCoords[0], head.elementCoords[1]};
        const MapElementType* element = getMapElementType(head.intValue);
        if (element == nullptr) return;
        script = m_loader.findTriggerScript(event.trigger, element->m_id, element->m_category);
    } else {
        if (head.kind != ScriptValue::Int) return;
        script = m_loader.getClientScript(head.intValue);
    }
    // The VM is reset only once there is a script to run; until here the stacks and locals of the
    // last run are untouched.
    if (!script) return;

    reset();
    nestingDepth = event.nestingDepth;
    prepareLocals(*script);
    std::size_t ints = 0;
    std::size_t strings = 0;
    std::size_t dropped = 0;
    // Starts at 1 because argument 0 chose the script. An argument that is neither an int nor a
    // string takes no local and is not counted as dropped.
    for (std::size_t i = 1; i < event.args.size(); ++i) {
        const ScriptValue& arg = event.args[i];
        if (arg.kind == ScriptValue::Int) {
            if (ints < intLocals.size()) {
                intLocals[ints++] = substitute(event, arg.intValue);
            } else {
                ++dropped;
            }
        } else if (arg.kind == ScriptValue::String) {
            if (strings < stringLocals.size()) {
                stringLocals[strings++] =
                    arg.text == ScriptEvent::OpBasePlaceholder ? event.opBase : arg.text;
            } else {
                ++dropped;
            }
        }
    }
    if (dropped != 0) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "script %lld: %zu arguments beyond its locals dropped",
                                   static_cast<long long>(script->key), dropped);
    }
    // The handle is given away here, so script must not be read after this call; the log line
    // above still needs its key.
    execute(std::move(script), budget);
}

// True means that a script was found, whether it ran now or was queued. The lookup comes before
// the test for a run, so a queued entry already holds its script and budget.
bool ScriptVM::runTriggerScriptWithBudget(std::int32_t trigger, std::int32_t id,
                                          std::int32_t category, std::int32_t budget) {
    ClientScriptHandle script = m_loader.findTriggerScript(trigger, id, category);
    if (!script) return false;
    if (m_running) {
        // A run never starts inside a run: this one follows when it ends.
        m_deferredTriggers.push_back({std::move(script), budget});
        return true;
    }
    reset();
    nestingDepth = 0;
    prepareLocals(*script);
    execute(std::move(script), budget);
    return true;
}

// True means that the script was started. How it ended is left in status, since execute returns
// nothing.
bool ScriptVM::runItemScript(const ComponentHandle& component) {
    if (!component) return false;
    if (m_running) {
        logRefusedStart("item script");
        return false;
    }
    const std::shared_ptr<const ObjType> object = getObjType(component->objectId);
    // An object without a definition searches with category -1 instead of giving up.
    const std::int32_t category = object ? object->m_category : -1;
    ClientScriptHandle script = m_loader.findTriggerScript(77, component->objectId, category);
    if (!script) return false;
    reset();
    nestingDepth = 0;
    prepareLocals(*script);
    // A script without int locals still runs, just without the slot number.
    if (!intLocals.empty()) intLocals[0] = component->hostedSlot;
    activeComponents[0] = component;
    execute(std::move(script), EventBudget);
    return true;
}

void ScriptVM::runInterfaceOnLoadScripts(std::int32_t interfaceId) {
    if (interfaceId == -1 || !m_host.loadInterface(interfaceId)) return;
    // A copy: the scripts may open or close interfaces meanwhile.
    const std::vector<ComponentHandle> components = m_host.components(interfaceId);
    // Each event is started by itself with a fresh ScriptEvent, so nothing carries over between
    // components. During a run the events are refused and logged one by one, as
    // runScriptEventWithBudget does not queue.
    for (const ComponentHandle& component : components) {
        if (!component) continue;
        const ListenerList& onLoad = component->listener(Listener::OnLoad);
        if (onLoad.empty()) continue;
        ScriptEvent event;
        event.args = onLoad;
        event.component = component;
        runScriptEventWithBudget(event, OnLoadBudget);
    }
}

}  // namespace mrth::tarnwick
