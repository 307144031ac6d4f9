/*
 * Translates a script's instructions into a table of ops, where one op can stand for several
 * instructions. The table keeps one entry per instruction at the same index, made as if execution
 * began there, so a branch may land inside a sequence that an earlier entry has fused. Builder
 * makes the entries singly; build then rewrites pushes leading up to a call, pairs neighbouring
 * pushes that are left, and appends an End op. Instructions with no translation keep the default
 * kind of Op. The result points into the script's vectors, and buildFor stores it on the script.
 */
#include "tarnwick/morvith3/script/ScriptCode.h"

#include <algorithm>

#include "tarnwick/morvith3/script/ClientScript.h"

namespace mrth::tarnwick {
namespace {

using Source = ScriptCode::Source;

constexpr std::int32_t PushIntOpcode = 0;
constexpr std::int32_t PushStringOpcode = 3;
constexpr std::int32_t JumpOpcode = 6;
constexpr std::int32_t ReturnOpcode = 21;
constexpr std::int32_t GosubOpcode = 40;
constexpr std::int32_t LoadIntOpcode = 33;
constexpr std::int32_t StoreIntOpcode = 34;

// The index from the maths list becomes part of the op's kind in fuse, so it has to agree with the
// order in which the kinds are laid out.
std::int32_t mathsIndex(std::int32_t opcode) {
    switch (opcode) {
#define MRTH_CASE(index, code) \
    case code:                 \
        return index;
        MRTH_SCRIPT_MATHS(MRTH_CASE)
        default:
            return -1;
    }
}

std::int32_t compareIndex(std::int32_t opcode) {
    switch (opcode) {
        MRTH_SCRIPT_COMPARES(MRTH_CASE)
#undef MRTH_CASE
        default:
            return -1;
    }
}

// The list expands to a row of ifs with a counter between them, so the third listed pair returns
// 2. A pair that is not listed gives -1 and is not fused.
std::int32_t shapeIndex(Source a, Source b) {
    std::int32_t index = 0;
#define MRTH_SHAPE(unused, sourceA, sourceB)                  \
    if (a == Source::sourceA && b == Source::sourceB) return index; \
    ++index;
    MRTH_SCRIPT_SHAPES(MRTH_SHAPE, 0)
#undef MRTH_SHAPE
    return -1;
}

// Stack also covers instructions that push no int: the value is then taken from what earlier ops
// left on the stack.
Source sourceOf(std::int32_t opcode) {
    if (opcode == PushIntOpcode) return Source::Const;
    if (opcode == LoadIntOpcode) return Source::Local;
    return Source::Stack;
}

// Holds references to the script's vectors, so it must not outlive the script.
class Builder {
public:
    explicit Builder(const ClientScript& script)
        : m_opcodes(script.opcodes),
          m_operands(script.intOperands),
          m_texts(script.stringOperands.size()),
          m_count(static_cast<std::int32_t>(
              std::min(script.opcodes.size(), script.intOperands.size()))) {}

    std::int32_t count() const { return m_count; }

    bool isPushInt(std::int32_t at) const { return opcodeAt(at) == PushIntOpcode; }
    bool isLoadInt(std::int32_t at) const { return opcodeAt(at) == LoadIntOpcode; }
    bool isTextConstant(std::int32_t at) const {
        return opcodeAt(at) == PushStringOpcode && static_cast<std::size_t>(at) < m_texts;
    }
    bool isGosub(std::int32_t at) const { return opcodeAt(at) == GosubOpcode; }
    std::int32_t operandOf(std::int32_t at) const { return operandAt(at); }

    // Tries the longest sequence first. With push 5, load local 2, a maths op and store 7 at 10 to
    // 13, and the shapes listed, entry 10 covers all four with a = 5, b = 2, c = 7; entry 11 takes
    // a from the stack, entry 12 takes both, and entry 13 is a plain store.
    ScriptCode::Op entry(std::int32_t at) const {
        ScriptCode::Op op;
        const Source first = source(at);
        const Source second = first == Source::Stack ? Source::Stack : source(at + 1);
        if (second != Source::Stack && fuse(at, first, second, at + 2, op)) return op;
        // A single push directly before the op supplies b, the later operand; a is already on the
        // stack.
        if (first != Source::Stack && fuse(at, Source::Stack, first, at + 1, op)) return op;
        if (fuse(at, Source::Stack, Source::Stack, at, op)) return op;
        const std::int32_t operand = operandAt(at);
        switch (opcodeAt(at)) {
            case PushIntOpcode:
            case LoadIntOpcode:
                op.a = operand;
                // A push followed by a store needs no stack: a is the constant or source local, c
                // the target local.
                if (opcodeAt(at + 1) == StoreIntOpcode) {
                    op.kind = first == Source::Const ? ScriptCode::ConstStore
                                                     : ScriptCode::LocalStore;
                    op.c = operandAt(at + 1);
                } else {
                    op.kind = first == Source::Const ? ScriptCode::PushConst
                                                     : ScriptCode::LoadLocal;
                }
                break;
            case StoreIntOpcode:
                op.kind = ScriptCode::StoreLocal;
                op.a = operand;
                break;
            case JumpOpcode:
                if (distanceTo(at, at, op.c)) op.kind = ScriptCode::Jump;
                break;
            case GosubOpcode:
                op.kind = ScriptCode::Call;
                op.a = operand;
                break;
            case ReturnOpcode:
                op.kind = ScriptCode::Return;
                break;
            case PushStringOpcode:
                if (static_cast<std::size_t>(at) < m_texts) op.kind = ScriptCode::PushString;
                break;
            default:
                break;
        }
        return op;
    }

private:
    // Past the end this gives -1, which matches none of the opcodes above, so looking ahead needs
    // no bounds check. Only the upper end is tested; at must not be negative.
    std::int32_t opcodeAt(std::int32_t at) const {
        return at < m_count ? m_opcodes[static_cast<std::size_t>(at)] : -1;
    }
    std::int32_t operandAt(std::int32_t at) const {
        return at < m_count ? m_operands[static_cast<std::size_t>(at)] : 0;
    }
    Source source(std::int32_t at) const { return at < m_count ? sourceOf(opcodeAt(at)) : Source::Stack; }

    // The distance from entry `from` to the entry the branch at `at` goes
    // to; false when that is outside the script (the checked path reports it).
    bool distanceTo(std::int32_t at, std::int32_t from, std::int32_t& distance) const {
        // Operands count from the instruction after the branch: a compare at 6 with operand 3 goes
        // to 10, which from an entry at 4 is a distance of 6. The 64-bit sum cannot overflow.
        const std::int64_t next = std::int64_t{operandAt(at)} + at + 1;
        if (next < 0 || next >= m_count) return false;
        distance = static_cast<std::int32_t>(next - from);
        return true;
    }

    // A maths op or compare at `at` taking a and b from the given sources,
    // the instructions from `start` on.
    bool fuse(std::int32_t start, Source a, Source b, std::int32_t at, ScriptCode::Op& out) const {
        const std::int32_t shape = shapeIndex(a, b);
        if (shape < 0 || at >= m_count) return false;
        // Filled apart from out, so a failed attempt leaves nothing behind for the next one.
        ScriptCode::Op op;
        if (a != Source::Stack) op.a = operandAt(start);
        if (b != Source::Stack) op.b = operandAt(a != Source::Stack ? start + 1 : start);
        if (const std::int32_t maths = mathsIndex(opcodeAt(at)); maths >= 0) {
            const bool store = opcodeAt(at + 1) == StoreIntOpcode;
            if (store) op.c = operandAt(at + 1);
            // Each maths op has two kinds per shape, without and with the store: maths 1, shape 2
            // with a store is FirstMaths + 2 * ShapeCount + 5. The cast keeps eight bits, so the
            // highest kind must stay within 255.
            op.kind = static_cast<std::uint8_t>(ScriptCode::FirstMaths +
                                                (maths * ScriptCode::ShapeCount + shape) * 2 +
                                                (store ? 1 : 0));
        } else if (const std::int32_t compare = compareIndex(opcodeAt(at)); compare >= 0) {
            if (!distanceTo(at, start, op.c)) return false;
            op.kind = static_cast<std::uint8_t>(ScriptCode::FirstCompare +
                                                compare * ScriptCode::ShapeCount + shape);
        } else {
            return false;
        }
        out = op;
        return true;
    }

    const std::vector<std::int32_t>& m_opcodes;
    const std::vector<std::int32_t>& m_operands;
    std::size_t m_texts;  // the string operands there are
    std::int32_t m_count;
};

}  // namespace

std::shared_ptr<const ScriptCode> ScriptCode::build(const ClientScript& script) {
    auto code = std::make_shared<ScriptCode>();
    const Builder builder(script);
    code->m_ops.reserve(static_cast<std::size_t>(builder.count()) + 1);
    for (std::int32_t at = 0; at < builder.count(); ++at) code->m_ops.push_back(builder.entry(at));
    // Runs of argument pushes ending in a call: the entry at each push of
    // the run takes in the pushes from there on.
    for (std::int32_t at = 0; at < builder.count(); ++at) {
        std::vector<CallArg> ints;
        std::vector<CallArg> texts;
        std::int32_t highestLocal = -1;
        bool usable = true;
        std::int32_t end = at;
        for (; end < builder.count() && end - at < MaxCallArgs; ++end) {
            const std::int32_t operand = builder.operandOf(end);
            if (builder.isPushInt(end)) {
                ints.push_back({operand, false});
            } else if (builder.isLoadInt(end)) {
                // A negative local is never inside the locals: the checked path.
                usable = usable && operand >= 0;
                highestLocal = std::max(highestLocal, operand);
                ints.push_back({operand, true});
            } else if (builder.isTextConstant(end)) {
                // Texts are recorded by instruction index, not by operand.
                texts.push_back({end, false});
            } else {
                break;
            }
        }
        if (!usable || end == at || end >= builder.count() || !builder.isGosub(end)) continue;
        Op& op = code->m_ops[static_cast<std::size_t>(at)];
        op.kind = CallWithArgs;
        op.a = builder.operandOf(end);
        // Pushes in the low byte, ints in the next, texts above: two ints and one text give 3 +
        // 512 + 65536 = 66051.
        op.b = (end - at) | static_cast<std::int32_t>(ints.size()) << 8 |
               static_cast<std::int32_t>(texts.size()) << 16;
        op.c = static_cast<std::int32_t>(code->m_callArgs.size());
        // The group's header is the highest local read, or -1 for none, so one comparison can
        // check them all. Ints follow, then texts, each in push order.
        code->m_callArgs.push_back({highestLocal, false});
        code->m_callArgs.insert(code->m_callArgs.end(), ints.begin(), ints.end());
        code->m_callArgs.insert(code->m_callArgs.end(), texts.begin(), texts.end());
    }
    // A push followed by a push (neither fused into more) pushes both.
    const auto single = [](const Op& op) { return op.kind == PushConst || op.kind == LoadLocal; };
    // Must run forwards: the second push is still single when read. For pushes A, B, C, entry A
    // becomes A with B, then entry B becomes B with C.
    for (std::size_t at = 0; at + 1 < code->m_ops.size(); ++at) {
        Op& first = code->m_ops[at];
        const Op& second = code->m_ops[at + 1];
        if (!single(first) || !single(second)) continue;
        const bool local = first.kind == LoadLocal;
        first.b = second.a;
        first.kind = second.kind == LoadLocal ? (local ? PushLocalLocal : PushConstLocal)
                                              : (local ? PushLocalConst : PushConstConst);
    }
    // Sits at index count(), where execution running off the last instruction arrives; an empty
    // script has just this entry.
    ScriptCode::Op end;
    end.kind = End;
    code->m_ops.push_back(end);
    // A script whose operands are fewer than its opcodes runs only as far
    // as both go.
    code->m_instructionCount = builder.count();
    // Borrowed pointers: the script's vectors must stay alive and unchanged while this code is in
    // use.
    code->m_opcodes = script.opcodes.data();
    code->m_intOperands = script.intOperands.data();
    code->m_stringOperands = script.stringOperands.data();
    return code;
}

// Replaces any code built before; the returned reference lasts while the script keeps this one.
const ScriptCode& ScriptCode::buildFor(const ClientScript& script) {
    script.code.built = build(script);
    return *script.code.built;
}

}  // namespace mrth::tarnwick
