/*
 * Surrounds the instruction loop with what a run needs before and after it: cleared stacks and
 * locals, component lookup, the work left at the end and the error trace. finishRun performs what
 * the script only queued and can itself lead to further runs, so it takes each request out of the
 * VM's state before acting on it. Stack errors are recorded in status, not thrown, and callers
 * carry on with an empty value until the loop stops.
 */
#include "tarnwick/morvith3/script/ScriptVM.h"

#include <utility>

#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptOps4000.h"

namespace mrth::tarnwick {

ScriptVM::ScriptVM(ScriptLoader& loader, ScriptHost& host) : m_loader(loader), m_host(host) {
    pendingComponentOps.reserve(PendingOpPool);
    m_trace.reserve(200);
    installComponentOps(*this);
}

ScriptVM::~ScriptVM() = default;

// A group outside the table is ignored. The inline maths flag follows the handler: putting any
// other handler on group 40 turns it off, so the loop can't bypass the replacement.
void ScriptVM::setOpGroup(std::int32_t group, ScriptOpGroupHandler handler) {
    if (group < 0 || group >= OpGroupCount) return;
    m_opGroups[static_cast<std::size_t>(group)] = handler;
    if (group == MathsOpGroup) m_inlineMaths = handler == &ScriptOps4000::execute;
}

const ComponentHandle& ScriptVM::resolveComponent(std::int32_t id, bool byId, bool secondary) {
    if (!byId) return activeComponents[secondary ? 1 : 0];
    if (id == -1) return emptyComponentHandle();
    return m_host.getComponentChild(id, -1);
}

// Without byId no int is popped, since the component comes from an active slot. On failure the
// empty handle is returned with code 1 set, so a handler must test it before use.
const ComponentHandle& ScriptVM::popComponent(bool secondary) {
    const std::int32_t id = m_byId ? popInt() : -1;
    const ComponentHandle& component = resolveComponent(id, m_byId, secondary);
    if (!component) status.Set(1);
    return component;
}

// Only the sizes go to zero: old values stay in the slots until overwritten. The status, nesting
// depth and active objects are left alone.
void ScriptVM::reset() {
    intStackSize = 0;
    stringStackSize = 0;
    closeModalsRequested = false;
    // A run that stopped inside a gosub leaves frames: forget their scripts.
    for (std::int32_t i = 0; i < frameDepth; ++i)
        frames[static_cast<std::size_t>(i)].script = nullptr;
    frameDepth = 0;
}

void ScriptVM::pushString(std::string value) {
    if (stringStackSize >= StackSlots) [[unlikely]]
        return stackFault("Stack overflow");
    // The swap hands the text over without copying; the slot's old text is freed with the
    // parameter.
    stringStack[static_cast<std::size_t>(stringStackSize++)].swap(value);
}

std::string ScriptVM::popString() {
    if (stringStackSize <= 0) [[unlikely]] {
        stackFault("Stack underflow");
        return {};
    }
    return std::move(stringStack[static_cast<std::size_t>(--stringStackSize)]);
}

// For any type but int and string it returns false, pops nothing and leaves out as it was.
bool ScriptVM::popTypedValue(ValueBaseType type, TypedValue& out) {
    if (type == ValueBaseType::Int) {
        out = TypedValue(popInt());
        return true;
    }
    if (type == ValueBaseType::String) {
        const std::string text = popString();
        out = TypedValue(std::string_view(text));
        return true;
    }
    return false;
}

void ScriptVM::prepareLocals(const ClientScript& script) {
    intLocals.assign(static_cast<std::size_t>(script.intLocalCount), 0);
    stringLocals.resize(static_cast<std::size_t>(script.stringLocalCount));
    // resize keeps the texts already there, so without this a script would see strings of an
    // earlier run. Clearing usually keeps their buffers for reuse.
    for (std::string& text : stringLocals) text.clear();
}

void ScriptVM::finishRun() {
    // Latched first: a component option's script resets the VM, which
    // would clear the request of the run that queued it.
    bool closeModals = closeModalsRequested;
    closeModalsRequested = false;
    while (!pendingComponentOps.empty()) {
        // Copied and removed before it is carried out, because the option may run a script that
        // queues more and moves the vector's elements. Ops added meanwhile are handled by this
        // same loop, in order.
        const PendingComponentOp op = pendingComponentOps.front();
        pendingComponentOps.erase(pendingComponentOps.begin());
        // Looked up only now, since an earlier op may have removed the component; if it is gone,
        // the op is dropped.
        const ComponentHandle& component = m_host.getComponentChild(op.componentId, op.childIndex);
        if (component) m_host.componentOp(op.option, component, component->objectId);
    }
    // Joins the latched request with one made by the scripts run above, so the modals close once
    // for both.
    closeModals = closeModals || closeModalsRequested;
    closeModalsRequested = false;
    if (closeModals) {
        closingModals = true;
        m_host.closeModalInterfaces();
        closingModals = false;
    }
    // After a burst of queued ops the extra memory is given back, keeping room for the usual few.
    if (pendingComponentOps.capacity() > PendingOpPool) {
        pendingComponentOps.shrink_to_fit();
        pendingComponentOps.reserve(PendingOpPool);
    }
    runDeferredTriggers();
}

void ScriptVM::runDeferredTriggers() {
    // execute finishes its run through finishRun and so comes back here: a nested call may empty
    // the queue before this loop tests it again. While a run is going on, nothing is started.
    while (!m_deferredTriggers.empty() && !m_running) {
        DeferredTrigger next = std::move(m_deferredTriggers.front());
        m_deferredTriggers.erase(m_deferredTriggers.begin());
        reset();
        nestingDepth = 0;
        // Must come before execute, which expects the locals set and takes the script handle away
        // from next.
        prepareLocals(*next.script);
        execute(std::move(next.script), next.budget);
    }
}

namespace {

void appendLabel(std::string& text, const ClientScript& script) {
    char label[48];
    // A negative key is a trigger key shifted, not an id.
    if (script.key >= 0 && script.key < 65536) {
        std::snprintf(label, sizeof label, "\n  script_%d", static_cast<std::int32_t>(script.key));
    } else {
        // The upper bits hold the id: key 327683 (5 * 65536 + 3) is printed with 5 as its last
        // number.
        std::snprintf(label, sizeof label, "\n  trig_%d_%d", script.trigger,
                      static_cast<std::int32_t>(script.key >> 16));
    }
    text += label;
}

// Arguments occupy the first locals, so the trace shows their present values, including changes
// the script made. A local that is missing prints as 0 or an empty text.
void appendArguments(std::string& text, const ClientScript& script,
                     const std::vector<std::int32_t>& ints,
                     const std::vector<std::string>& strings) {
    char value[24];
    if (script.intArgCount > 0) {
        text += " ints";
        for (std::int32_t i = 0; i < script.intArgCount; ++i) {
            const char separator = i == 0 ? '(' : ',';
            const std::int32_t v =
                static_cast<std::size_t>(i) < ints.size() ? ints[static_cast<std::size_t>(i)] : 0;
            // Larger numbers are easier to read in hex when they are packed: 40000 prints as
            // 0x00009C40, while -1 stays -1.
            if (v < -32766 || v > 32766) {
                std::snprintf(value, sizeof value, "%c0x%08X", separator, static_cast<unsigned>(v));
            } else {
                std::snprintf(value, sizeof value, "%c%d", separator, v);
            }
            text += value;
        }
        text += ')';
    }
    if (script.stringArgCount > 0) {
        text += " strings";
        for (std::int32_t i = 0; i < script.stringArgCount; ++i) {
            text += i == 0 ? '(' : ',';
            text += '"';
            if (static_cast<std::size_t>(i) < strings.size())
                text += strings[static_cast<std::size_t>(i)];
            text += '"';
        }
        text += ')';
    }
}

}  // namespace

// Lists the current script first, then its callers from the innermost outwards. The locals must
// already have been put into intLocals, stringLocals and the frames, or the arguments would belong
// to the wrong scripts.
void ScriptVM::writeTrace() {
    if (!m_host.errorReportingEnabled()) return;
    m_trace.clear();
    if (m_script) {
        appendLabel(m_trace, *m_script);
        appendArguments(m_trace, *m_script, intLocals, stringLocals);
    }
    for (std::int32_t d = frameDepth - 1; d >= 0; --d) {
        const ScriptFrame& frame = frames[static_cast<std::size_t>(d)];
        if (!frame.script) continue;
        appendLabel(m_trace, *frame.script);
        appendArguments(m_trace, *frame.script, frame.intLocals, frame.stringLocals);
    }
    m_trace += "\n    message: ";  // "\n  %c message: " with a space
    m_trace += status.Message();
    m_host.reportError(m_trace);
}

}  // namespace mrth::tarnwick
