#pragma once
// The one interpreter of client scripts: fixed stacks, local arrays and call
// frames, the core ops (opcodes below 100) and the hand-off of every other
// opcode to the op groups. A run: an entry point resets the VM, sizes the
// locals and places the arguments, executes with a budget, then finishes
// (queued component options, a requested close of the modal interfaces,
// trigger scripts asked for during the run).
//
// Every stack, local, array, frame, jump and table index a script uses is
// checked: a breach stops the run with code 1 and the error trace, never an
// access outside the VM's arrays.
//
// Logic thread only; one run at a time (work that would start a run inside
// a run is deferred to the end of the run).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptCode.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::tarnwick {

class ClanChannel;
class ClanSettings;
class ScriptHost;
class ScriptLoader;
class ScriptVM;
class TypedValue;
enum class ValueBaseType : std::int32_t;

enum class ScriptOpResult : std::int32_t { Abort = 0, Continue = 1, UnknownOp = 2 };

// The handler of one op group (opcode / 100): secondary is true when the
// instruction's byte operand is 1. Reads and writes the VM's state.
using ScriptOpGroupHandler = ScriptOpResult (*)(ScriptVM& vm, std::int32_t opcode, bool secondary);

// The caller's script is kept alive by the run (its entry handle, or the
// script cache holding what it evicts until the run ends). The locals are
// the caller's once a run has stopped inside the call (while the run goes
// on the VM keeps them elsewhere).
struct ScriptFrame {
    const ClientScript* script = nullptr;
    const ScriptCode* code = nullptr;  // the caller's pre-decoded entries
    std::int32_t returnPc = 0;
    std::vector<std::int32_t> intLocals;
    std::vector<std::string> stringLocals;
};

struct PendingComponentOp {
    std::int32_t option = 0;
    std::int32_t componentId = -1;
    std::int32_t childIndex = -1;
    std::int32_t itemId = -1;
};

// A weak reference to a ground item, typed by its owner.
using GroundItemRef = std::weak_ptr<const void>;

class ScriptVM {
public:
    static constexpr std::int32_t StackSlots = 1000;
    static constexpr std::int32_t ArrayCount = 5;
    static constexpr std::int32_t ArraySlots = 5000;
    static constexpr std::int32_t MaxFrames = 50;
    static constexpr std::int32_t EventBudget = 500000;
    static constexpr std::int32_t OnLoadBudget = 5000000;
    static constexpr std::int32_t IntArrayType = 105;
    static constexpr std::int32_t OpGroupCount = 65536 / 100 + 1;
    static constexpr std::size_t PendingOpPool = 5;

    ScriptVM(ScriptLoader& loader, ScriptHost& host);
    ~ScriptVM();
    ScriptVM(const ScriptVM&) = delete;
    ScriptVM& operator=(const ScriptVM&) = delete;

    // --- Runs (ScriptVM.cpp, ScriptVM_Execute.cpp) ---
    void reset();
    // Runs script from its first instruction with the locals already set,
    // then finishes the run. budget instructions run at most.
    void execute(ClientScriptHandle script, std::int32_t budget);
    // Runs started so far: a run may change anything a frame shows.
    std::uint64_t runsStarted() const { return m_runsStarted; }
    void finishRun();
    bool popTypedValue(ValueBaseType type, TypedValue& out);

    // --- Entry points (ScriptVM_Entry.cpp) ---
    void runScriptEvent(const ScriptEvent& event) { runScriptEventWithBudget(event, EventBudget); }
    void runScriptEventWithBudget(const ScriptEvent& event, std::int32_t budget);
    bool runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) {
        return runTriggerScriptWithBudget(trigger, id, category, EventBudget);
    }
    // Asked for during a run, the script runs when that run has finished.
    bool runTriggerScriptWithBudget(std::int32_t trigger, std::int32_t id, std::int32_t category,
                                    std::int32_t budget);
    bool runItemScript(const ComponentHandle& component);
    void runInterfaceOnLoadScripts(std::int32_t interfaceId);

    // --- Active objects: stored only, never cleared by a run ---
    void setActiveNpc(std::int32_t slot) { activeNpc = slot; }
    void setActivePlayer(std::int32_t slot) { activePlayer = slot; }
    void setActiveLoc(const LocRef& loc) { activeLoc = loc; }
    void setActiveGroundItem(std::int32_t coord, GroundItemRef item) {
        activeGroundItemCoord = coord;
        activeGroundItem = std::move(item);
    }
    void setActiveCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
        activeCoord = static_cast<std::int32_t>(static_cast<std::uint32_t>(plane) << 28 |
                                                static_cast<std::uint32_t>(x) << 14 |
                                                static_cast<std::uint32_t>(y));
    }

    // --- The op dispatcher ---
    // Opcodes 2000-2499 and 2900-2999 are the ops 1000-1499 and 1900-1999
    // on a component named by its packed id (byId()); the rest keep their
    // value. The group opcode / 100 then handles it; from 7900 nothing does.
    static constexpr std::int32_t FirstUnknownOp = 7900;
    void setOpGroup(std::int32_t group, ScriptOpGroupHandler handler);
    ScriptOpResult dispatchOp(std::int32_t opcode, bool secondary) {
        m_byId = (opcode >= 2000 && opcode < 2500) || (opcode >= 2900 && opcode < 3000);
        if (m_byId) opcode -= 1000;
        if (opcode < 0 || opcode >= FirstUnknownOp) return ScriptOpResult::UnknownOp;
        const ScriptOpGroupHandler handler = m_opGroups[static_cast<std::size_t>(opcode / 100)];
        return handler != nullptr ? handler(*this, opcode, secondary) : ScriptOpResult::UnknownOp;
    }
    // Whether the op being dispatched names its component by id.
    bool byId() const { return m_byId; }
    // The component an op acts on: without byId active slot 1 when
    // secondary, else slot 0; with byId the component of the packed id (the
    // empty handle for -1).
    const ComponentHandle& resolveComponent(std::int32_t id, bool byId, bool secondary);
    // The handlers' common entry: pops the packed id when byId() and
    // resolves; none sets code 1 (the handler then answers Abort).
    const ComponentHandle& popComponent(bool secondary);

    // Checked stack access for op handlers: an overflow or underflow sets
    // code 1 and gives 0 or the empty text; the loop then stops.
    void pushInt(std::int32_t value) {
        if (intStackSize >= StackSlots) [[unlikely]]
            return stackFault("Stack overflow");
        intStack[intStackSize++] = value;
    }
    std::int32_t popInt() {
        if (intStackSize <= 0) [[unlikely]] {
            stackFault("Stack underflow");
            return 0;
        }
        return intStack[--intStackSize];
    }
    void pushString(std::string value);
    std::string popString();
    // The operand of the current instruction (op handlers).
    std::int32_t intOperand() const { return m_code->intOperands()[m_pc]; }
    const std::string& stringOperand() const {
        return m_script->stringOperands[static_cast<std::size_t>(m_pc)];
    }

    // Every instruction through the checked path, one by one: the same
    // results, slower (tests compare the two).
    void setCheckedOnly(bool checkedOnly) { m_checkedOnly = checkedOnly; }

    ScriptLoader& loader() { return m_loader; }
    ScriptHost& host() { return m_host; }
    bool running() const { return m_running; }

    // The VM's state, as the op groups read and write it.
    std::vector<std::int32_t> intLocals;
    std::vector<std::string> stringLocals;
    std::array<std::int32_t, ArrayCount> arraySizes{};
    std::array<std::array<std::int32_t, ArraySlots>, ArrayCount> arrays{};
    std::array<std::int32_t, StackSlots> intStack{};
    std::int32_t intStackSize = 0;
    std::array<std::string, StackSlots> stringStack;
    std::int32_t stringStackSize = 0;
    std::int32_t frameDepth = 0;
    std::array<ScriptFrame, MaxFrames> frames;
    std::array<ComponentHandle, 2> activeComponents;
    // The clan settings and channel the clan ops (3800-3899) selected, kept
    // across runs; op 74 reads the settings' variables. Slot -1 is the
    // client's listened one.
    std::shared_ptr<const ClanSettings> activeClanSettings;
    std::int32_t activeClanSettingsSlot = -1;
    std::shared_ptr<const ClanChannel> activeClanChannel;
    std::int32_t activeClanChannelSlot = -1;
    std::vector<PendingComponentOp> pendingComponentOps;
    std::int32_t activeMapElement = -1;
    std::array<std::int32_t, 2> activeMapElementCoords{-1, -1};
    std::int32_t activeNpc = -1;
    LocRef activeLoc;
    std::int32_t activeGroundItemCoord = -1;
    GroundItemRef activeGroundItem;
    std::int32_t activePlayer = -1;
    std::int32_t activeCoord = -1;
    bool closeModalsRequested = false;
    bool closingModals = false;
    std::int32_t nestingDepth = 0;
    // The run's status: code 0 while it runs. Messages are kept for the
    // error trace; no call stack is taken for script errors.
    mrth::ErrorStatus status{mrth::ErrorDetails::Message};
    // The database ops' current result: row ids, the next row handed out
    // and the table; kept across runs until the next find.
    std::vector<std::int32_t> dbResult;
    std::int32_t dbCursor = 0;
    std::int32_t dbTable = -1;
    // The hiscore ops' scratch entry: filled by each read before its push.
    std::int32_t hiscoreRank = -1;
    std::int64_t hiscoreValue = -1;

private:
    struct DeferredTrigger {
        ClientScriptHandle script;
        std::int32_t budget;
    };

    void stackFault(const char* message) { status.SetFormatted(1, "%s", message); }
    void runLoop(std::int32_t budget);
    // Core ops; false stops the loop (status set).
    bool gosub(std::int32_t id);
    void returnFromGosub();
    void enterScript(const ClientScript* script);
    // The locals of the script at a depth while a run goes on: depth 0's
    // are intLocals and stringLocals, the deeper ones m_deeper*.
    std::vector<std::int32_t>& intsAt(std::int32_t depth) {
        return depth == 0 ? intLocals : m_deeperInts[static_cast<std::size_t>(depth - 1)];
    }
    std::vector<std::string>& textsAt(std::int32_t depth) {
        return depth == 0 ? stringLocals : m_deeperTexts[static_cast<std::size_t>(depth - 1)];
    }
    // A run stopped inside a call: the current script's locals into
    // intLocals and stringLocals, each caller's into its frame.
    void showLocals();
    void writeTrace();
    void prepareLocals(const ClientScript& script);
    void runDeferredTriggers();

    ScriptLoader& m_loader;
    ScriptHost& m_host;
    std::array<ScriptOpGroupHandler, OpGroupCount> m_opGroups{};
    // The maths group (4000-4099) is ScriptOps4000's: the loop runs its
    // plain ops itself.
    static constexpr std::int32_t MathsOpGroup = 40;
    bool m_inlineMaths = false;
    bool m_checkedOnly = false;
    // The current script and its pre-decoded entries (the script owns
    // them).
    const ClientScript* m_script = nullptr;
    // The run's entry script; the ones it calls are the script cache's.
    ClientScriptHandle m_entryScript;
    const ScriptCode* m_code = nullptr;
    std::int32_t m_pc = -1;
    bool m_running = false;
    std::uint64_t m_runsStarted = 0;
    bool m_byId = false;
    bool m_traceWanted = true;  // false after Abort
    std::vector<DeferredTrigger> m_deferredTriggers;
    // The locals of depths 1 to MaxFrames while a run goes on: a call or a
    // return moves no array.
    std::array<std::vector<std::int32_t>, MaxFrames> m_deeperInts;
    std::array<std::vector<std::string>, MaxFrames> m_deeperTexts;
    std::string m_trace;
};

}  // namespace mrth::tarnwick
