#pragma once
// The interpreter's pre-decoded form of one script: one entry per
// instruction and an end marker after the last. An entry starting a run of
// plain int work (constants, int locals, the maths group's plain ops, a
// compare and branch, a store into a local) does the whole run at once; a
// jump's or branch's target is checked here, once, and kept as a distance.
// Calls, returns and text constants have entries of their own, so they run
// without the checked path's switch; a call whose arguments are pushed just
// before it puts them straight into the callee's locals.
//
// Each entry stands for the instructions from its own index on, so control
// may reach any index (a jump, the return from a call). Where the fused form
// could act differently from its instructions one by one (the budget runs
// out inside the run, a stack bound, a local outside the locals, the maths
// group replaced) the loop runs the first instruction alone through its
// checked path and goes on at the next entry.
//
// Built on a script's first run and kept with the script (logic thread only);
// it points into the script's arrays, which never change once it is shared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/script/ClientScript.h"

namespace mrth::tarnwick {

// The maths group's plain ops that fuse: index, opcode.
#define MRTH_SCRIPT_MATHS(X) \
    X(0, 4000) X(1, 4001) X(2, 4002) X(3, 4003) X(4, 4011) X(5, 4014) X(6, 4015) X(7, 4016) X(8, 4017)
// The compare-and-branch ops: index, opcode.
#define MRTH_SCRIPT_COMPARES(X) X(0, 7) X(1, 8) X(2, 9) X(3, 10) X(4, 31) X(5, 32)
// Where a fused op's a and b come from (a pushed first): the stack, a
// load_int of an int local, a push_int constant. X(arg, a, b) in shape order.
#define MRTH_SCRIPT_SHAPES(X, arg)                                                       \
    X(arg, Stack, Stack) X(arg, Stack, Local) X(arg, Stack, Const) X(arg, Local, Local) \
    X(arg, Local, Const) X(arg, Const, Local)

class ScriptCode {
public:
    enum class Source : std::uint8_t { Stack, Local, Const };

    // Entry kinds. The fused kinds follow the fixed ones: compares by
    // compare then shape, maths ops by op, shape, then push or store.
    enum Kind : std::uint8_t {
        Single,      // the instruction alone, through the checked loop
        End,         // past the last instruction
        PushConst,   // a: the value
        LoadLocal,   // a: the local
        StoreLocal,  // a: the local
        ConstStore,  // push_int a; store_int c
        LocalStore,  // load_int a; store_int c
        Jump,        // c: distance to the entry run next
        Call,        // gosub a
        // The pushes of a call's arguments and the call: a the callee, b
        // the pushes | the ints among them << 8 | the texts << 16, c where
        // they start in callArgs(): the highest local they read (-1: none),
        // then the ints and then the texts, each in push order.
        CallWithArgs,
        Return,      // return
        PushString,  // push_string of the script's text at this index
        // Two pushes in a row, a pushed first: by their sources.
        PushLocalLocal,
        PushLocalConst,
        PushConstLocal,
        PushConstConst,
        FirstCompare
    };
    static constexpr std::int32_t ShapeCount = 6;
    static constexpr std::int32_t CompareCount = 6;
    static constexpr std::int32_t MathsCount = 9;
    static constexpr std::int32_t FirstMaths = FirstCompare + CompareCount * ShapeCount;
    static constexpr std::int32_t KindCount = FirstMaths + MathsCount * ShapeCount * 2;
    static_assert(KindCount <= 256);

    // The most pushes a CallWithArgs entry takes in.
    static constexpr std::int32_t MaxCallArgs = 16;
    // One push of a call's arguments: a push_int's value, a load_int's
    // local (local set) or a push_string's index.
    struct CallArg {
        std::int32_t value = 0;
        bool local = false;
    };

    // a and b: the operands' local indices or constants (unused for the
    // stack); c: the local stored into, or a branch's distance from this
    // entry to its target's.
    struct Op {
        std::uint8_t kind = Single;
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int32_t c = 0;
    };

    // The script's code, built now when it has none yet.
    static const ScriptCode& of(const ClientScript& script) {
        if (const ScriptCode* built = script.code.built.get()) [[likely]]
            return *built;
        return buildFor(script);
    }

    // The entries, the end marker last.
    const Op* ops() const { return m_ops.data(); }
    std::size_t size() const { return m_ops.size(); }
    // The instructions there are entries for (the end marker's index).
    std::int32_t instructionCount() const { return m_instructionCount; }
    // The script's own arrays, as the checked path reads them.
    const std::int32_t* opcodes() const { return m_opcodes; }
    const std::int32_t* intOperands() const { return m_intOperands; }
    const std::string* stringOperands() const { return m_stringOperands; }
    const CallArg* callArgs() const { return m_callArgs.data(); }

private:
    static std::shared_ptr<const ScriptCode> build(const ClientScript& script);
    static const ScriptCode& buildFor(const ClientScript& script);

    std::vector<Op> m_ops;
    std::vector<CallArg> m_callArgs;
    std::int32_t m_instructionCount = 0;
    const std::int32_t* m_opcodes = nullptr;
    const std::int32_t* m_intOperands = nullptr;
    const std::string* m_stringOperands = nullptr;
};

}  // namespace mrth::tarnwick
