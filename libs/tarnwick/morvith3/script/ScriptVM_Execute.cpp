// The instruction loop and the core ops.

#include <cstring>
#include <iterator>
#include <utility>

#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/script/ScriptCode.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOps4000.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/ClanSettings.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

// The highest id that ops 25 and 27 accept; they refuse negative ids as well.
constexpr std::int32_t MaxVarbitId = 0xFFFF;

}  // namespace

// m_pc is the index of the instruction run last, so the next one is m_pc + 1 and -1 means the
// first instruction of the script. A caller that resumes a script halfway has to set m_pc after
// this call.
[[gnu::always_inline]] inline void ScriptVM::enterScript(const ClientScript* script) {
    m_script = script;
    m_code = &ScriptCode::of(*script);
    m_pc = -1;
}

// Runs one script from its first instruction to its end, a failure or an abort, and leaves the
// outcome in status. The caller has already reset the VM and filled intLocals and stringLocals,
// which are the locals of depth 0.
void ScriptVM::execute(ClientScriptHandle script, std::int32_t budget) {
    ++m_runsStarted;
    status.Clear();
    // Set before the loop starts, because op handlers and host calls may lead back to the entry
    // points, which test it to refuse or queue a second run.
    m_running = true;
    bool trace = true;
    if (script) {
        // The cache keeps what it evicts until the run ends: the scripts
        // called meanwhile stay alive.
        m_loader.cache().hold(true);
        // m_script is a bare pointer. The entry script is kept alive by this handle, and the
        // scripts it calls by the hold on the cache.
        m_entryScript = std::move(script);
        enterScript(m_entryScript.get());
        runLoop(budget);
        // A run that returns normally ends at depth 0. A greater depth means that it stopped
        // inside a called script, whose locals then have to be moved to where the trace and other
        // readers of intLocals and stringLocals look, so this comes before writeTrace.
        if (frameDepth > 0) showLocals();
        trace = status.Code() != 0 && m_traceWanted;
    }
    if (trace && status.Code() != 0) writeTrace();
    // The order matters: m_script is cleared before the handle that keeps its target alive, the
    // hold ends once no script is in use, and finishRun comes last, when m_running is already
    // false and a new run would not count as nested.
    m_running = false;
    m_script = nullptr;
    m_entryScript.reset();
    m_loader.cache().hold(false);
    finishRun();
}

// The general form of a call, used by op 40 on the checked path and by the loop when its quick
// call does not apply. It expects m_pc to be the index of the call instruction and intStackSize to
// be written back, and the loop must reload its own copies afterwards. On false, status holds the
// reason.
bool ScriptVM::gosub(std::int32_t id) {
    if (frameDepth >= MaxFrames) [[unlikely]] {
        status.SetFormatted(1, "Gosub depth exceeded: %d", MaxFrames);
        return false;
    }
    const ClientScriptHandle callee = m_loader.getClientScript(id);
    if (!callee) [[unlikely]] {
        status.SetFormatted(1, "non-existant gosub script-num: %d", id);
        return false;
    }
    const ClientScript& script = *callee;
    const std::int32_t intArgs = script.intArgCount;
    const std::int32_t stringArgs = script.stringArgCount;
    // The last of the checks. They all come before the first change to the stacks, the frames or
    // the locals, so a refused call leaves the caller's state whole for the report.
    if (intArgs > intStackSize || stringArgs > stringStackSize) [[unlikely]] {
        status.SetFormatted(1, "Stack underflow");
        return false;
    }
    // The callee's locals are made in the arrays of its depth (the last
    // callee's from this depth, so usually already of its sizes).
    ScriptFrame& frame = frames[static_cast<std::size_t>(frameDepth)];
    std::vector<std::int32_t>& ints = intsAt(frameDepth + 1);
    const auto intCount = static_cast<std::size_t>(script.intLocalCount);
    // Resizing here is what lets the loop's quick call succeed the next time a script of the same
    // sizes is called at this depth.
    if (ints.size() != intCount) ints.resize(intCount);
    intStackSize -= intArgs;
    std::int32_t* const intOut = ints.data();
    const std::int32_t* const intIn = intStack.data() + intStackSize;
    // Arguments keep the order in which they were pushed. With 5, 6, 7 on the stack and two int
    // arguments, the size drops to 1 and the callee gets 6 in local 0 and 7 in local 1.
    for (std::int32_t i = 0; i < intArgs; ++i) intOut[i] = intIn[i];
    // The array is shared by the scripts called at this depth, so without this a callee would
    // start with values left by an earlier one.
    for (std::size_t i = static_cast<std::size_t>(intArgs); i < intCount; ++i) intOut[i] = 0;
    std::vector<std::string>& texts = textsAt(frameDepth + 1);
    const auto stringCount = static_cast<std::size_t>(script.stringLocalCount);
    if (texts.size() != stringCount) texts.resize(stringCount);
    stringStackSize -= stringArgs;
    for (std::int32_t i = 0; i < stringArgs; ++i) {
        // Moved, not swapped: a short text is copied, a long one's buffer
        // handed over (the slot keeps the local's old one).
        std::string& slot = stringStack[static_cast<std::size_t>(stringStackSize + i)];
        texts[static_cast<std::size_t>(i)] = std::move(slot);
        // The content of a moved-from string is unspecified, so the slot is emptied explicitly.
        slot.clear();
    }
    for (std::size_t i = static_cast<std::size_t>(stringArgs); i < stringCount; ++i)
        texts[i].clear();
    // The frame at the old depth describes the caller. It must be filled before enterScript
    // replaces m_script, m_code and m_pc.
    frame.script = m_script;
    frame.code = m_code;
    frame.returnPc = m_pc;
    ++frameDepth;
    // The cache holds the callee until the run ends.
    enterScript(callee.get());
    return true;
}

// The counterpart of gosub for the checked path. The callee's locals stay in the arrays of its
// depth, to be reused by the next call there, and results need no copying as they are already on
// the shared stacks.
void ScriptVM::returnFromGosub() {
    ScriptFrame& frame = frames[static_cast<std::size_t>(--frameDepth)];
    enterScript(frame.script);
    frame.script = nullptr;
    // Has to follow enterScript, which sets m_pc to -1. It is the index of the call itself, so the
    // caller goes on at the instruction after it.
    m_pc = frame.returnPc;
}

// While the loop runs, the locals of depth 0 are in intLocals and those of depth d in
// m_deeperInts[d - 1]. This moves them by swaps, without copying. At depth 2, intLocals goes to
// frame 0, m_deeperInts[0] to frame 1 and m_deeperInts[1] to intLocals; the strings move likewise.
// The depth must be at least 1, as depth - 1 is used as an index.
void ScriptVM::showLocals() {
    const std::int32_t depth = frameDepth;
    // Depth 0's into frame 0 first, then each deeper caller's into its
    // frame, then the current script's into the VM's own.
    frames[0].intLocals.swap(intLocals);
    frames[0].stringLocals.swap(stringLocals);
    for (std::int32_t d = 1; d < depth; ++d) {
        ScriptFrame& frame = frames[static_cast<std::size_t>(d)];
        frame.intLocals.swap(m_deeperInts[static_cast<std::size_t>(d - 1)]);
        frame.stringLocals.swap(m_deeperTexts[static_cast<std::size_t>(d - 1)]);
    }
    // Must be the last step: intLocals held the locals of depth 0 until frame 0 took them.
    intLocals.swap(m_deeperInts[static_cast<std::size_t>(depth - 1)]);
    stringLocals.swap(m_deeperTexts[static_cast<std::size_t>(depth - 1)]);
}

namespace {

using Source = ScriptCode::Source;

// A fused op of shape (A, B): the values it takes from the stack, the values
// its run pushes before the op, and its instructions up to the op.
template <Source A, Source B>
struct FusedShape {
    // With a from the stack and b a constant, Pops is 1, Pushes is 1 and Span is 2. With a local
    // and a constant, they are 0, 2 and 3.
    static constexpr std::int32_t Pops = (A == Source::Stack ? 1 : 0) + (B == Source::Stack ? 1 : 0);
    static constexpr std::int32_t Pushes = 2 - Pops;
    static constexpr std::int32_t Span = Pushes + 1;
};

// a and b of a fused op; false when one of its instructions alone would
// stop the run (a stack bound, a local outside the locals).
template <Source A, Source B>
[[gnu::always_inline]] inline bool fusedOperands(const ScriptCode::Op& op, std::int32_t sp,
                                                 const std::int32_t* stack,
                                                 const std::int32_t* locals,
                                                 std::uint32_t localCount, std::int32_t& a,
                                                 std::int32_t& b) {
    using Shape = FusedShape<A, B>;
    // The fused op does not write its operands to the stack, but the separate pushes would need
    // the room. A shape with two pushes therefore fails once sp is above StackSlots - 2, just
    // where the second push would overflow.
    if (sp < Shape::Pops || sp > ScriptVM::StackSlots - Shape::Pushes) return false;
    if constexpr (A == Source::Local) {
        // The unsigned cast turns a negative index into a huge one, so a single compare covers
        // both ends of the range.
        if (static_cast<std::uint32_t>(op.a) >= localCount) return false;
    }
    if constexpr (B == Source::Local) {
        if (static_cast<std::uint32_t>(op.b) >= localCount) return false;
    }
    if constexpr (A == Source::Stack) {
        // When both values come from the stack, a is at sp - 2 and b at sp - 1; when only a does,
        // Pops is 1 and a is at the top.
        a = stack[sp - Shape::Pops];
    } else if constexpr (A == Source::Local) {
        a = locals[op.a];
    } else {
        a = op.a;
    }
    if constexpr (B == Source::Stack) {
        b = stack[sp - 1];
    } else if constexpr (B == Source::Local) {
        b = locals[op.b];
    } else {
        b = op.b;
    }
    return true;
}

// to = from. A text of up to 16 bytes into one at least as long (a
// callee's local holding the last call's argument, most often) is copied
// in place by fixed-size moves, without the library's general copy.
[[gnu::always_inline]] inline void copyText(std::string& to, const std::string& from) {
    const std::size_t n = from.size();
    // The in-place path needs a target at least as long as the text, so that erase can only
    // shorten it and no memory is allocated.
    if (n > 16 || to.size() < n) [[unlikely]] {
        to = from;
        return;
    }
    // Sets the new length and the terminator, which leaves just the characters to be written.
    to.erase(n);
    char* const d = to.data();
    const char* const s = from.data();
    // Two overlapping moves cover any length from the size of one to twice.
    if (n >= 8) {
        // For 11 characters the first move covers 0 to 7 and the second 3 to 10; the overlap is
        // written twice with the same bytes. The branch for 4 to 7 characters works the same way
        // with moves of 4.
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        // One, two or three characters without a further branch: length 1 writes index 0 three
        // times, length 2 writes 0, 1, 1 and length 3 writes 0, 1, 2.
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

template <std::int32_t Opcode>
[[gnu::always_inline]] inline std::int32_t mathsResult(std::int32_t a, std::int32_t b) {
    // The opcode is a template argument, so the choice inside plainBinary can be settled at
    // compile time. Its return value is ignored, and a pair it does not compute would give 0.
    std::int32_t result = 0;
    (void)ScriptOps4000::plainBinary(Opcode, a, b, result);
    return result;
}

template <std::int32_t Opcode>
[[gnu::always_inline]] inline bool branchTaken(std::int32_t a, std::int32_t b) {
    // The opcodes and their conditions must agree with the branch cases of the checked path in
    // runLoop, since the same instruction may take either road. The default stands for opcode 32.
    switch (Opcode) {
        case 7:
            return a != b;
        case 8:
            return a == b;
        case 9:
            return a < b;
        case 10:
            return a > b;
        case 31:
            return a <= b;
        default:
            return a >= b;
    }
}

}  // namespace

// The loop runs the script's pre-decoded entries (ScriptCode), threaded: each
// entry's code jumps straight to the next one's. Whatever an entry cannot do
// exactly as its instructions one by one would, it leaves to the checked
// path, which runs one instruction with every check. Every failure sets
// status and leaves the loop; the checks are cheap compares on values the
// loop already holds.
void ScriptVM::runLoop(std::int32_t budget) {
    // Assumed until an op handler answers Abort, the one case in which this loop clears it, so
    // that execute writes no trace.
    m_traceWanted = true;
    // Instructions left to run; the one past the budget stops the loop.
    std::int32_t remaining = budget;
    // The int stack's size lives in a register while the loop runs: it is
    // written back before anything outside the loop may look at the stack
    // (op handlers, gosub and return, the host, a failure's report) and read
    // again after.
    std::int32_t sp = intStackSize;
    // Taken once for the whole run, so intStack must not be reallocated while the loop is active.
    std::int32_t* const stack = intStack.data();
#define MRTH_SAVE_STACK() intStackSize = sp
#define MRTH_LOAD_STACK() sp = intStackSize
// The size is written back first because execute may write a trace of the failed run. The do-while
// form makes the macro one statement, so it can follow an if without braces.
#define MRTH_FAIL(...)                       \
    do {                                     \
        MRTH_SAVE_STACK();                   \
        status.SetFormatted(1, __VA_ARGS__); \
        return;                              \
    } while (false)
// Declares the variable it pops into, so it cannot be wrapped in a block of its own and must stand
// as a statement where that name is still free.
#define MRTH_POP_INT(name)            \
    if (sp <= 0) [[unlikely]]         \
        MRTH_FAIL("Stack underflow"); \
    const std::int32_t name = intStack[static_cast<std::size_t>(--sp)]
#define MRTH_PUSH_INT(value)                   \
    do {                                       \
        if (sp >= StackSlots) [[unlikely]]     \
            MRTH_FAIL("Stack overflow");       \
        intStack[static_cast<std::size_t>(sp++)] = (value); \
    } while (false)
// The offset counts from the instruction after the jump, because pc names the one being run and
// the loop goes on at pc + 1. In a script of 10 instructions, offset 4 at pc 4 gives 8 and leads
// to the last one, index 9; offset 5 gives 9 and is refused. A target of -1 restarts the script.
// The sum is made in 64 bits so that a huge offset cannot wrap back into range.
#define MRTH_JUMP(offset)                                                          \
    do {                                                                           \
        const std::int64_t target = static_cast<std::int64_t>(pc) + (offset);      \
        if (target < -1 || target >= m_code->instructionCount() - 1) [[unlikely]]  \
            MRTH_FAIL("Jump out of range: %d", static_cast<std::int32_t>(offset)); \
        pc = static_cast<std::int32_t>(target);                                    \
    } while (false)
// b was pushed last and is popped first. The condition is written in terms of a and b, and the
// macro takes the jump offset from operand in the checked path. Both values are gone from the
// stack whether or not the branch is taken.
#define MRTH_BRANCH(condition)             \
    do {                                   \
        MRTH_POP_INT(b);                   \
        MRTH_POP_INT(a);                   \
        if (condition) MRTH_JUMP(operand); \
    } while (false)

    // The current script's entries and the int locals live in locals
    // (the checked path reads the script's arrays through m_code): calls
    // that change the script (gosub, return) or read the counter (op
    // handlers) see m_pc, and the locals are loaded again after them.
    std::int32_t pc = m_pc;
    const ScriptCode::Op* ops = m_code->ops();
    std::int32_t* locals = intsAt(frameDepth).data();
    auto localCount = static_cast<std::uint32_t>(intsAt(frameDepth).size());
    // The current script's entries and locals into the loop's registers
    // (after enterScript).
    const auto enter = [&] {
        // Pointers into the old script or its locals are stale once the script or the depth
        // changes, so the entries, the locals and their count are refreshed together.
        ops = m_code->ops();
        std::vector<std::int32_t>& current = intsAt(frameDepth);
        locals = current.data();
        localCount = static_cast<std::uint32_t>(current.size());
    };
    // For use after code that works through the members rather than the loop's registers: it also
    // takes over m_pc, which a return or an op handler may have changed.
    const auto reload = [&] {
        pc = m_pc;
        enter();
    };

#define MRTH_COMPARE_LABEL(opcode, a, b) &&compare_##opcode##_##a##_##b,
#define MRTH_COMPARE_LABELS(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_COMPARE_LABEL, opcode)
#define MRTH_MATHS_LABEL(opcode, a, b) &&maths_##opcode##_##a##_##b, &&maths_##opcode##_##a##_##b##_store,
#define MRTH_MATHS_LABELS(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_MATHS_LABEL, opcode)
    // Indexed by the kind of an entry, so the order must match the order of the kinds in
    // ScriptCode. The assertion below compares only the number of entries and would not notice two
    // that were exchanged.
    static const void* const entryCode[] = {
        &&single, &&end, &&push_const, &&load_local, &&store_local, &&const_store, &&local_store,
        &&jump, &&call, &&call_args, &&ret, &&push_string, &&push_local_local, &&push_local_const,
        &&push_const_local, &&push_const_const, MRTH_SCRIPT_COMPARES(MRTH_COMPARE_LABELS) MRTH_SCRIPT_MATHS(MRTH_MATHS_LABELS)};
    static_assert(std::size(entryCode) == ScriptCode::KindCount);
#define MRTH_CHECKED_LABEL(opcode, a, b) &&single,
#define MRTH_CHECKED_MATHS_LABEL(opcode, a, b) &&single, &&single,
#define MRTH_CHECKED_LABELS(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_CHECKED_LABEL, opcode)
#define MRTH_CHECKED_MATHS_LABELS(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_CHECKED_MATHS_LABEL, opcode)

    // The checked-only table: every entry but the end marker's is the
    // checked path.
    static const void* const checkedCode[] = {
        &&single, &&end, &&single, &&single, &&single, &&single, &&single, &&single, &&single,
        &&single, &&single, &&single, &&single, &&single, &&single, &&single,
        MRTH_SCRIPT_COMPARES(MRTH_CHECKED_LABELS) MRTH_SCRIPT_MATHS(MRTH_CHECKED_MATHS_LABELS)};
    static_assert(std::size(checkedCode) == ScriptCode::KindCount);
    // With m_checkedOnly set, nothing fused or shortened runs and the script advances one
    // instruction at a time through single. The end marker keeps its own label in both tables,
    // because it stands for no instruction that single could fetch.
    const void* const* const code = m_checkedOnly ? checkedCode : entryCode;

    // There is one entry per instruction, so ip - ops is always the instruction index, also in the
    // middle of a fused run.
    const ScriptCode::Op* ip = ops + (pc + 1);
#undef MRTH_CHECKED_MATHS_LABELS
#undef MRTH_CHECKED_LABELS
#undef MRTH_CHECKED_MATHS_LABEL
#undef MRTH_CHECKED_LABEL
#undef MRTH_MATHS_LABELS
#undef MRTH_MATHS_LABEL
#undef MRTH_COMPARE_LABELS
#undef MRTH_COMPARE_LABEL
// A computed goto, an extension of GCC and Clang: the label's address is looked up by kind and
// jumped to directly.
#define MRTH_NEXT() goto* code[ip->kind]
#define MRTH_LOCAL_OK(index) (static_cast<std::uint32_t>(index) < localCount)
    MRTH_NEXT();

push_const:
    // The pattern of the quick entries: test everything first, change nothing, and on any doubt go
    // to single. That path then starts the same instruction afresh and either runs it or reports
    // the exact failure, so the quick entries need no error texts.
    if (remaining < 1 || sp >= StackSlots) [[unlikely]]
        goto single;
    --remaining;
    stack[sp++] = ip->a;
    ++ip;
    MRTH_NEXT();
load_local:
    if (remaining < 1 || sp >= StackSlots || !MRTH_LOCAL_OK(ip->a)) [[unlikely]]
        goto single;
    --remaining;
    stack[sp++] = locals[ip->a];
    ++ip;
    MRTH_NEXT();
store_local:
    if (remaining < 1 || sp < 1 || !MRTH_LOCAL_OK(ip->a)) [[unlikely]]
        goto single;
    --remaining;
    locals[ip->a] = stack[--sp];
    ++ip;
    MRTH_NEXT();
// Two pushes in one step, charged as two instructions. With one instruction left in the budget,
// single runs the first push and the run then stops at the second, exactly as it would unfused.
#define MRTH_PUSH_TWO(label, first, second, checks)                             \
    label:                                                                     \
    if (remaining < 2 || sp > StackSlots - 2 || !(checks)) [[unlikely]]        \
        goto single;                                                           \
    remaining -= 2;                                                            \
    stack[sp] = (first);                                                       \
    stack[sp + 1] = (second);                                                  \
    sp += 2;                                                                   \
    ip += 2;                                                                   \
    MRTH_NEXT();
    MRTH_PUSH_TWO(push_local_local, locals[ip->a], locals[ip->b],
                  MRTH_LOCAL_OK(ip->a) && MRTH_LOCAL_OK(ip->b))
    MRTH_PUSH_TWO(push_local_const, locals[ip->a], ip->b, MRTH_LOCAL_OK(ip->a))
    MRTH_PUSH_TWO(push_const_local, ip->a, locals[ip->b], MRTH_LOCAL_OK(ip->b))
    MRTH_PUSH_TWO(push_const_const, ip->a, ip->b, true)
#undef MRTH_PUSH_TWO
const_store:
    // The value goes straight into the local, but a free stack slot is still required, because the
    // push alone would have failed on a full stack.
    if (remaining < 2 || sp >= StackSlots || !MRTH_LOCAL_OK(ip->c)) [[unlikely]]
        goto single;
    remaining -= 2;
    locals[ip->c] = ip->a;
    ip += 2;
    MRTH_NEXT();
local_store:
    // Both the local read, a, and the local written, c, have to be in range; a failure of either
    // is left to single, which stops at the instruction concerned.
    if (remaining < 2 || sp >= StackSlots || !MRTH_LOCAL_OK(ip->a) || !MRTH_LOCAL_OK(ip->c))
        [[unlikely]]
        goto single;
    remaining -= 2;
    locals[ip->c] = locals[ip->a];
    ip += 2;
    MRTH_NEXT();
jump:
    if (remaining < 1) [[unlikely]]
        goto single;
    --remaining;
    // c leads from this entry to the target entry itself, while the operand in MRTH_JUMP counts
    // from the following instruction. An operand of 3 at index 10 ends at 14 on the checked path,
    // so the same jump here needs a c of 4.
    ip += ip->c;
    MRTH_NEXT();
    // A call and a return: the script, its arrays and the locals change.
    // The script run from here on: its entries from the first, and its
    // locals.
#define MRTH_ENTER(script, code, newLocals, newLocalCount)         \
    do {                                                           \
        m_script = (script);                                       \
        m_code = (code);                                           \
        ops = m_code->ops();                                       \
        ip = ops;                                                  \
        locals = (newLocals);                                      \
        localCount = static_cast<std::uint32_t>(newLocalCount);    \
    } while (false)

    // A call and a return. The common call (the script found at once, its
    // frame's arrays already of its sizes from the last call at this depth)
    // and every return switch scripts here, in the loop's registers; any
    // other call goes through gosub(), which also reports the failures.
call: {
    // Nothing is charged or changed until the last check has passed, since both fallbacks start
    // the call again from the beginning and charge it themselves.
    if (remaining < 1) [[unlikely]]
        goto single;
    const std::int32_t depth = frameDepth;
    if (depth >= MaxFrames) [[unlikely]]
        goto call_checked;
    const ClientScriptHandle* const callee =
        m_loader.cache().find(ClientScript::keyOfId(ip->a));
    // A null result means just that the cache does not hold the script now. gosub asks the loader,
    // and it is gosub that reports a script that cannot be had.
    if (callee == nullptr) [[unlikely]]
        goto call_checked;
    const ClientScript& script = **callee;
    ScriptFrame& frame = frames[static_cast<std::size_t>(depth)];
    std::vector<std::int32_t>& ints = m_deeperInts[static_cast<std::size_t>(depth)];
    std::vector<std::string>& texts = m_deeperTexts[static_cast<std::size_t>(depth)];
    const std::int32_t intArgs = script.intArgCount;
    const std::int32_t stringArgs = script.stringArgCount;
    const std::int32_t intCount = script.intLocalCount;
    const std::int32_t stringCount = script.stringLocalCount;
    // Array sizes that differ from the callee's are no error: gosub resizes them, and later calls
    // at this depth with the same sizes stay on this path.
    if (intArgs > sp || stringArgs > stringStackSize ||
        ints.size() != static_cast<std::size_t>(intCount) ||
        texts.size() != static_cast<std::size_t>(stringCount)) [[unlikely]]
        goto call_checked;
    --remaining;
    sp -= intArgs;
    std::int32_t* const intOut = ints.data();
    // sp is already lowered, so this points at the first argument. The values above sp stay
    // readable until something is pushed over them.
    const std::int32_t* const intIn = stack + sp;
    std::int32_t i = 0;
    for (; i + 2 <= intArgs; i += 2) {
        intOut[i] = intIn[i];
        intOut[i + 1] = intIn[i + 1];
    }
    if (i < intArgs) {
        intOut[i] = intIn[i];
        ++i;
    }
    // i carries on from the argument copy, so exactly the locals after the arguments are zeroed,
    // which clears what an earlier callee left there.
    for (; i < intCount; ++i) intOut[i] = 0;
    const std::int32_t firstText = stringStackSize - stringArgs;
    std::string* const textOut = texts.data();
    std::string* const textIn = stringStack.data() + firstText;
    for (i = 0; i < stringArgs; ++i) {
        // Moved, not swapped: a short text is copied, a long one's buffer
        // handed over.
        textOut[i] = std::move(textIn[i]);
        textIn[i].clear();
    }
    for (; i < stringCount; ++i) textOut[i].clear();
    stringStackSize = firstText;
    // The caller's script, code and position are saved before MRTH_ENTER overwrites m_script,
    // m_code, ops and ip.
    frame.script = m_script;
    frame.code = m_code;
    frame.returnPc = static_cast<std::int32_t>(ip - ops);
    frameDepth = depth + 1;
    MRTH_ENTER(callee->get(), &ScriptCode::of(**callee), intOut, intCount);
    MRTH_NEXT();
}
    // The pushes of the arguments and the call in one: when the callee takes
    // exactly what they push (and the common call's conditions hold), the
    // values go straight into its locals; else the first push runs alone.
call_args: {
    // b packs three counts: the pushes in all in its low byte, the int pushes in the next byte and
    // the string pushes above them. A b of 0x00010203 means 3 pushes, of which 2 are ints and 1 is
    // a string.
    const std::int32_t pushes = ip->b & 0xFF;
    const std::int32_t pushedInts = ip->b >> 8 & 0xFF;
    const std::int32_t pushedTexts = ip->b >> 16;
    const std::int32_t depth = frameDepth;
    // The pushes and the call cost pushes + 1 instructions, hence the test for remaining <=
    // pushes. The room on both stacks is tested although nothing is pushed, because the separate
    // pushes would need it.
    if (remaining <= pushes || depth >= MaxFrames || sp > StackSlots - pushedInts ||
        stringStackSize > StackSlots - pushedTexts) [[unlikely]]
        goto single;
    const ClientScriptHandle* const callee =
        m_loader.cache().find(ClientScript::keyOfId(ip->a));
    if (callee == nullptr) [[unlikely]]
        goto single;
    const ClientScript& script = **callee;
    ScriptFrame& frame = frames[static_cast<std::size_t>(depth)];
    std::vector<std::int32_t>& ints = m_deeperInts[static_cast<std::size_t>(depth)];
    std::vector<std::string>& texts = m_deeperTexts[static_cast<std::size_t>(depth)];
    const std::int32_t intCount = script.intLocalCount;
    const std::int32_t stringCount = script.stringLocalCount;
    // The counts must match exactly. If the callee took more, part of its arguments would lie
    // deeper in the stack; if it took fewer, the surplus would have to stay there. Both cases need
    // the real pushes, so they go to single.
    if (script.intArgCount != pushedInts || script.stringArgCount != pushedTexts ||
        ints.size() != static_cast<std::size_t>(intCount) ||
        texts.size() != static_cast<std::size_t>(stringCount)) [[unlikely]]
        goto single;
    // The record starts with a header whose value is the highest local read, followed by the int
    // arguments and then the string arguments.
    const ScriptCode::CallArg* const args = m_code->callArgs() + ip->c;
    // The highest local read (never below -1).
    if (static_cast<std::uint32_t>(args[0].value + 1) > localCount) [[unlikely]]
        goto single;
    remaining -= pushes + 1;
    std::int32_t* const intOut = ints.data();
    const ScriptCode::CallArg* const intIn = args + 1;
    std::int32_t n = 0;
    for (; n < pushedInts; ++n) {
        const std::int32_t value = intIn[n].value;
        // locals still belongs to the caller here, while intOut is the array one depth further
        // down, so writing an argument cannot spoil a local that is read later.
        intOut[n] = intIn[n].local ? locals[value] : value;
    }
    for (; n < intCount; ++n) intOut[n] = 0;
    std::string* const textOut = texts.data();
    const ScriptCode::CallArg* const textIn = args + 1 + pushedInts;
    const std::string* const constants = m_code->stringOperands();
    std::int32_t t = 0;
    // String arguments are constants of the calling script, looked up by index in its own
    // operands. They are copied, not moved, because the script needs them again at its next call,
    // and this has to happen before MRTH_ENTER switches m_code.
    for (; t < pushedTexts; ++t) copyText(textOut[t], constants[textIn[t].value]);
    for (; t < stringCount; ++t) textOut[t].clear();
    frame.script = m_script;
    frame.code = m_code;
    // The return point is the call instruction, not this entry, which sits on the first push. For
    // an entry at index 20 with 3 pushes it is 23, and the caller resumes at 24.
    frame.returnPc = static_cast<std::int32_t>(ip - ops) + pushes;
    frameDepth = depth + 1;
    MRTH_ENTER(callee->get(), &ScriptCode::of(**callee), intOut, intCount);
    MRTH_NEXT();
}
call_checked:
    // Reached only from call, which has already made sure that at least one instruction is left.
    --remaining;
    // gosub stores m_pc as the return point, and the loop does not keep that member current, so it
    // is set just before the call.
    m_pc = static_cast<std::int32_t>(ip - ops);
    MRTH_SAVE_STACK();
    // gosub has set status, and the stack size was saved above, so the loop can simply end.
    if (!gosub(ip->a)) return;
    MRTH_LOAD_STACK();
    reload();
    ip = ops + (pc + 1);
    MRTH_NEXT();
ret: {
    if (remaining < 1) [[unlikely]]
        goto single;
    --remaining;
    const std::int32_t depth = frameDepth - 1;
    // A return at depth 0 ends the whole run. status is left as it is, which execute takes as
    // success when the code is 0.
    if (depth < 0) {
        MRTH_SAVE_STACK();
        return;
    }
    ScriptFrame& frame = frames[static_cast<std::size_t>(depth)];
    frameDepth = depth;
    std::vector<std::int32_t>& callerLocals = intsAt(depth);
    MRTH_ENTER(frame.script, frame.code, callerLocals.data(), callerLocals.size());
    frame.script = nullptr;
    // MRTH_ENTER has put ip on the caller's first entry; the saved index plus one moves it to the
    // instruction after the call.
    ip += frame.returnPc + 1;
    MRTH_NEXT();
}
push_string:
    if (remaining < 1 || stringStackSize >= StackSlots) [[unlikely]]
        goto single;
    --remaining;
    // String operands are stored in parallel with the instructions, so the index of the entry is
    // also the index of its text. The text is copied because the constant must survive for the
    // next pass.
    stringStack[static_cast<std::size_t>(stringStackSize++)] = m_code->stringOperands()[ip - ops];
    ++ip;
    MRTH_NEXT();
end:
    // The marker counts against the budget too. A script that runs off its end with no budget left
    // is therefore stopped for the budget, with code 1 and no text, and the message below appears
    // only when some was left.
    if (--remaining < 0) [[unlikely]] {
        MRTH_SAVE_STACK();
        status.Set(1);
        return;
    }
    MRTH_FAIL("Ran past the end of the script");

// A fused compare stands for its pushes and the branch, so it costs Span instructions and pops
// only what really came from the stack. c is the distance from this entry, the first of the run,
// to the target; when the branch is not taken, ip steps over the Span instructions instead. As
// elsewhere, both operands are read and checked before the state changes.
#define MRTH_COMPARE_ENTRY(opcode, sourceA, sourceB)                                          \
    compare_##opcode##_##sourceA##_##sourceB : {                                              \
        using Shape = FusedShape<Source::sourceA, Source::sourceB>;                           \
        std::int32_t a = 0;                                                                   \
        std::int32_t b = 0;                                                                   \
        if (remaining < Shape::Span ||                                                        \
            !fusedOperands<Source::sourceA, Source::sourceB>(*ip, sp, stack, locals,          \
                                                             localCount, a, b)) [[unlikely]]  \
            goto single;                                                                      \
        remaining -= Shape::Span;                                                             \
        sp -= Shape::Pops;                                                                    \
        ip += branchTaken<opcode>(a, b) ? ip->c : Shape::Span;                                \
        MRTH_NEXT();                                                                          \
    }
#define MRTH_COMPARE_ENTRIES(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_COMPARE_ENTRY, opcode)
    MRTH_SCRIPT_COMPARES(MRTH_COMPARE_ENTRIES)
#undef MRTH_COMPARE_ENTRIES
#undef MRTH_COMPARE_ENTRY

    // The maths group's plain ops run here while the op table holds the
    // client's own maths group (the same results); else they take the
    // group's road.
#define MRTH_MATHS_ENTRY(opcode, sourceA, sourceB)                                             \
    maths_##opcode##_##sourceA##_##sourceB : {                                                 \
        using Shape = FusedShape<Source::sourceA, Source::sourceB>;                            \
        std::int32_t a = 0;                                                                    \
        std::int32_t b = 0;                                                                    \
        if (remaining < Shape::Span || !m_inlineMaths ||                                       \
            !fusedOperands<Source::sourceA, Source::sourceB>(*ip, sp, stack, locals,           \
                                                             localCount, a, b)) [[unlikely]]   \
            goto single;                                                                       \
        remaining -= Shape::Span;                                                              \
        sp -= Shape::Pops;                                                                     \
        stack[sp++] = mathsResult<opcode>(a, b);                                               \
        ip += Shape::Span;                                                                     \
        MRTH_NEXT();                                                                           \
    }                                                                                          \
    maths_##opcode##_##sourceA##_##sourceB##_store : {                                         \
        using Shape = FusedShape<Source::sourceA, Source::sourceB>;                            \
        std::int32_t a = 0;                                                                    \
        std::int32_t b = 0;                                                                    \
        if (remaining < Shape::Span + 1 || !m_inlineMaths || !MRTH_LOCAL_OK(ip->c) ||          \
            !fusedOperands<Source::sourceA, Source::sourceB>(*ip, sp, stack, locals,           \
                                                             localCount, a, b)) [[unlikely]]   \
            goto single;                                                                       \
        remaining -= Shape::Span + 1;                                                          \
        sp -= Shape::Pops;                                                                     \
        locals[ip->c] = mathsResult<opcode>(a, b);                                             \
        ip += Shape::Span + 1;                                                                 \
        MRTH_NEXT();                                                                           \
    }
#define MRTH_MATHS_ENTRIES(index, opcode) MRTH_SCRIPT_SHAPES(MRTH_MATHS_ENTRY, opcode)
    MRTH_SCRIPT_MATHS(MRTH_MATHS_ENTRIES)
#undef MRTH_MATHS_ENTRIES
#undef MRTH_MATHS_ENTRY

    // The checked path: one instruction, then on at the entry after it.
single : {
    // A fused entry that ends up here runs only its first instruction. The following instructions
    // have entries of their own, so the loop simply goes on at the next index.
    pc = static_cast<std::int32_t>(ip - ops);
    // A budget of 1 lets one instruction run and brings remaining to 0; the next attempt makes it
    // -1 and stops the run with code 1. The quick entries avoid this case by coming here when too
    // little is left.
    if (--remaining < 0) [[unlikely]] {
        MRTH_SAVE_STACK();
        status.Set(1);
        return;
    }
    {
        // The opcodes and int operands are parallel arrays with one element per instruction.
        // operand is also the name that MRTH_BRANCH uses for its offset.
        const std::int32_t opcode = m_code->opcodes()[pc];
        const std::int32_t operand = m_code->intOperands()[pc];
        switch (opcode) {
            case 0:
                MRTH_PUSH_INT(operand);
                break;
            case 1:
                if (operand < 0 || operand >= VarpSlots) MRTH_FAIL("Invalid varp id: %d", operand);
                MRTH_PUSH_INT(readVarp(operand));
                break;
            case 2: {
                if (operand < 0 || operand >= VarpSlots) MRTH_FAIL("Invalid varp id: %d", operand);
                MRTH_POP_INT(value);
                // Saved after the pop, so code reached through the host sees a stack without the
                // consumed value, and loaded again in case that code changed the size.
                MRTH_SAVE_STACK();
                writeVarp(operand, value);
                m_host.applyVarpClientCode(operand);
                MRTH_LOAD_STACK();
                break;
            }
            case 3:
                if (stringStackSize >= StackSlots) [[unlikely]]
                    MRTH_FAIL("Stack overflow");
                stringStack[static_cast<std::size_t>(stringStackSize++)] =
                    m_script->stringOperands[static_cast<std::size_t>(pc)];
                break;
            case 6:
                MRTH_JUMP(operand);
                break;
            case 7:
                MRTH_BRANCH(a != b);
                break;
            case 8:
                MRTH_BRANCH(a == b);
                break;
            case 9:
                MRTH_BRANCH(a < b);
                break;
            case 10:
                MRTH_BRANCH(a > b);
                break;
            case 21:
                // The size is written back before the depth test, since it must be current both
                // when the run ends here and when returnFromGosub and reload carry on in the
                // caller.
                MRTH_SAVE_STACK();
                if (frameDepth == 0) return;
                returnFromGosub();
                MRTH_LOAD_STACK();
                reload();
                break;
            case 25:
                if (operand < 0 || operand > MaxVarbitId)
                    MRTH_FAIL("Invalid varbit id: %d", operand);
                MRTH_PUSH_INT(getVarbit(operand));
                break;
            case 27: {
                if (operand < 0 || operand > MaxVarbitId)
                    MRTH_FAIL("Invalid varbit id: %d", operand);
                MRTH_POP_INT(value);
                MRTH_SAVE_STACK();
                setVarbit(operand, value);
                MRTH_LOAD_STACK();
                break;
            }
            case 31:
                MRTH_BRANCH(a <= b);
                break;
            case 32:
                MRTH_BRANCH(a >= b);
                break;
            case 33:
                if (!MRTH_LOCAL_OK(operand)) [[unlikely]]
                    MRTH_FAIL("Invalid int local: %d", operand);
                MRTH_PUSH_INT(locals[operand]);
                break;
            case 34: {
                if (!MRTH_LOCAL_OK(operand)) [[unlikely]]
                    MRTH_FAIL("Invalid int local: %d", operand);
                MRTH_POP_INT(value);
                locals[operand] = value;
                break;
            }
            case 35:
                // The string locals are looked up by depth each time, as the loop keeps no
                // register copy of them the way it does for the int locals.
                if (static_cast<std::uint32_t>(operand) >= textsAt(frameDepth).size()) [[unlikely]]
                    MRTH_FAIL("Invalid string local: %d", operand);
                if (stringStackSize >= StackSlots) [[unlikely]]
                    MRTH_FAIL("Stack overflow");
                stringStack[static_cast<std::size_t>(stringStackSize++)] =
                    textsAt(frameDepth)[static_cast<std::size_t>(operand)];
                break;
            case 36:
                if (static_cast<std::uint32_t>(operand) >= textsAt(frameDepth).size()) [[unlikely]]
                    MRTH_FAIL("Invalid string local: %d", operand);
                if (stringStackSize <= 0) [[unlikely]]
                    MRTH_FAIL("Stack underflow");
                // Swapping avoids copying the text. The local's old text lands in a slot above the
                // new stack size, where it counts as free and is overwritten by a later push.
                textsAt(frameDepth)[static_cast<std::size_t>(operand)].swap(
                    stringStack[static_cast<std::size_t>(--stringStackSize)]);
                break;
            case 37: {
                // Joins the top operand strings into one, the deepest first: with "a", "b", "c" on
                // the stack and an operand of 2, the stack becomes "a", "bc".
                if (operand < 0 || operand > stringStackSize) [[unlikely]]
                    MRTH_FAIL("Stack underflow");
                // With an operand of 0 nothing is consumed and an empty string is pushed, so this
                // is the one case that needs a free slot.
                if (operand == 0 && stringStackSize >= StackSlots) [[unlikely]]
                    MRTH_FAIL("Stack overflow");
                const std::int32_t first = stringStackSize - operand;
                std::string& joined = stringStack[static_cast<std::size_t>(first)];
                // The slot above the top may still hold the text of an earlier pop, so it is
                // emptied before it becomes the new top.
                if (operand == 0) joined.clear();
                for (std::int32_t i = first + 1; i < stringStackSize; ++i)
                    joined += stringStack[static_cast<std::size_t>(i)];
                stringStackSize = first + 1;
                break;
            }
            case 38:
                if (sp <= 0) [[unlikely]]
                    MRTH_FAIL("Stack underflow");
                --sp;
                break;
            case 39:
                if (stringStackSize <= 0) [[unlikely]]
                    MRTH_FAIL("Stack underflow");
                // Just the size goes down; the text stays in its slot. Whoever pushes there next
                // must assign the slot or clear it.
                --stringStackSize;
                break;
            case 40:
                // gosub saves m_pc as the return point, so it has to name this instruction before
                // the call.
                m_pc = pc;
                MRTH_SAVE_STACK();
                if (!gosub(operand)) return;
                MRTH_LOAD_STACK();
                reload();
                break;
            case 42: {
                MRTH_SAVE_STACK();
                PersistentClientVars* vars = m_host.clientVars();
                MRTH_LOAD_STACK();
                // Without client variables a read gives -1, and the write in op 43 still takes its
                // value off the stack, so the stack balance does not depend on whether they exist.
                MRTH_PUSH_INT(vars != nullptr ? vars->getInt(operand) : -1);
                break;
            }
            case 43: {
                MRTH_POP_INT(value);
                MRTH_SAVE_STACK();
                if (PersistentClientVars* vars = m_host.clientVars()) vars->setInt(operand, value);
                MRTH_LOAD_STACK();
                break;
            }
            case 44: {
                // The high 16 bits of the operand are the array's id and the low 16 its type:
                // 0x00020001 sets up array 2 with type 1. A negative operand gives a negative id
                // and is refused.
                const std::int32_t id = operand >> 16;
                if (id < 0 || id >= ArrayCount) MRTH_FAIL("Invalid array id: %d", id);
                MRTH_POP_INT(size);
                if (size < 0 || size > ArraySlots)
                    MRTH_FAIL("Invalid array size: %d Local array: %d", size, id);
                // Arrays of type IntArrayType start out as zeros, those of any other type as -1.
                const std::int32_t fill = (operand & 0xFFFF) == IntArrayType ? 0 : -1;
                auto& array = arrays[static_cast<std::size_t>(id)];
                std::fill(array.begin(), array.begin() + size, fill);
                // Only the slots below size were filled; those above may hold older values. Ops 45
                // and 46 compare their index with this size and not with the capacity, so a script
                // cannot reach them.
                arraySizes[static_cast<std::size_t>(id)] = size;
                break;
            }
            case 45: {
                if (operand < 0 || operand >= ArrayCount)
                    MRTH_FAIL("Invalid array id: %d", operand);
                MRTH_POP_INT(index);
                if (index < 0 || index >= arraySizes[static_cast<std::size_t>(operand)])
                    MRTH_FAIL("Invalid array index: %d Local array: %d", index, operand);
                MRTH_PUSH_INT(
                    arrays[static_cast<std::size_t>(operand)][static_cast<std::size_t>(index)]);
                break;
            }
            case 46: {
                if (operand < 0 || operand >= ArrayCount)
                    MRTH_FAIL("Invalid array id: %d", operand);
                // The value was pushed after the index and comes off first; with the two pops
                // exchanged, the value would be used as the index.
                MRTH_POP_INT(value);
                MRTH_POP_INT(index);
                if (index < 0 || index >= arraySizes[static_cast<std::size_t>(operand)])
                    MRTH_FAIL("Invalid array index: %d Local array: %d", index, operand);
                arrays[static_cast<std::size_t>(operand)][static_cast<std::size_t>(index)] = value;
                break;
            }
            case 47:
            case 48: {
                PersistentClientVars* vars = m_host.clientVars();
                if (vars == nullptr || operand < 0 ||
                    static_cast<std::size_t>(operand) >= vars->transientTexts().size())
                    MRTH_FAIL("Invalid string variable id: %d", operand);
                std::string& text = vars->transientTexts()[static_cast<std::size_t>(operand)];
                if (opcode == 47) {
                    if (stringStackSize >= StackSlots) [[unlikely]]
                        MRTH_FAIL("Stack overflow");
                    stringStack[static_cast<std::size_t>(stringStackSize++)] = text;
                } else {
                    if (stringStackSize <= 0) [[unlikely]]
                        MRTH_FAIL("Stack underflow");
                    // The text moves by swap, and the variable's former text stays behind in a
                    // slot that is now free.
                    text.swap(stringStack[static_cast<std::size_t>(--stringStackSize)]);
                }
                break;
            }
            case 49: {
                if (stringStackSize >= StackSlots) [[unlikely]]
                    MRTH_FAIL("Stack overflow");
                PersistentClientVars* vars = m_host.clientVars();
                std::string& top = stringStack[static_cast<std::size_t>(stringStackSize++)];
                // The slot was taken by raising the size, so it has to get a content in both
                // cases; without client variables the script receives an empty string rather than
                // a leftover.
                if (vars != nullptr) {
                    top = vars->getString(operand);
                } else {
                    top.clear();
                }
                break;
            }
            case 50: {
                if (stringStackSize <= 0) [[unlikely]]
                    MRTH_FAIL("Stack underflow");
                // The reference points at a slot already counted as free. It remains valid for
                // this one use because nothing is pushed before the call. Without client variables
                // the text is simply dropped.
                const std::string& text = stringStack[static_cast<std::size_t>(--stringStackSize)];
                if (PersistentClientVars* vars = m_host.clientVars())
                    vars->setString(operand, text, PersistentClientVars::Mark::IfPersistent);
                break;
            }
            case 60: {
                if (operand < 0 ||
                    static_cast<std::size_t>(operand) >= m_script->switchTables.size())
                    MRTH_FAIL("Invalid switch table: %d", operand);
                MRTH_POP_INT(value);
                const ClientScript::SwitchTable& table =
                    m_script->switchTables[static_cast<std::size_t>(operand)];
                const auto found = table.find(value);
                // A value that is not in the table jumps nowhere, and the script goes on with the
                // next instruction, where its default branch can stand. The offsets found follow
                // the same rule as those of op 6.
                if (found != table.end()) MRTH_JUMP(found->second);
                break;
            }
            case 74: {
                std::int32_t value = -1;
                // Missing clan settings and a missing variable look the same to the script: both
                // give -1. The value is set again after a failed lookup so that nothing the call
                // may have written to it is pushed.
                if (activeClanSettings == nullptr ||
                    !activeClanSettings->getIntVariable(operand, value))
                    value = -1;
                MRTH_PUSH_INT(value);
                break;
            }
            case 76: {
                std::int32_t value = -1;
                MRTH_SAVE_STACK();
                // As with op 74, a failed lookup pushes -1, whatever the call left in value.
                if (!m_host.serverVarInt(operand, value)) value = -1;
                MRTH_LOAD_STACK();
                MRTH_PUSH_INT(value);
                break;
            }
            default:
                // Opcodes from 100 upwards belong to the op table. A lower one without a case
                // costs one instruction of the budget and leaves the stacks alone.
                if (opcode >= 100) goto dispatch;
                break;  // unlisted core opcodes do nothing
        }
        goto next;

    dispatch:
        // Handlers work on the members and not on the loop's registers, so the position and the
        // stack size are written out before the call and taken back after it.
        m_pc = pc;
        MRTH_SAVE_STACK();
        const ScriptOpResult result = dispatchOp(opcode, operand == 1);
        MRTH_LOAD_STACK();
        // An abort ends the run without setting status here and without a trace. None of the
        // returns in this block needs MRTH_SAVE_STACK, as intStackSize still holds what the
        // handler left.
        if (result == ScriptOpResult::Abort) {
            m_traceWanted = false;
            return;
        }
        if (result == ScriptOpResult::UnknownOp) {
            // Code 2 sets an unknown op apart from the budget, stack and operand failures of this
            // loop, which use 1.
            status.Set(2);
            return;
        }
        // A handler can also fail by setting status and returning an ordinary result, so the
        // result alone does not tell whether the run may go on.
        if (status.Code() != 0) return;
        reload();
    }
next:
    // Refreshed after each checked instruction, because a host call or handler may have touched
    // the arrays of locals. ip is rebuilt from pc, which by now includes a jump taken, a call
    // entered or a return made; after a call pc is -1, which leads to the callee's first entry.
    locals = intsAt(frameDepth).data();
    localCount = static_cast<std::uint32_t>(intsAt(frameDepth).size());
    ip = ops + (pc + 1);
    MRTH_NEXT();
}
#undef MRTH_ENTER
#undef MRTH_LOCAL_OK
#undef MRTH_NEXT
#undef MRTH_BRANCH
#undef MRTH_JUMP
#undef MRTH_PUSH_INT
#undef MRTH_POP_INT
#undef MRTH_FAIL
#undef MRTH_LOAD_STACK
#undef MRTH_SAVE_STACK
}

}  // namespace mrth::tarnwick
