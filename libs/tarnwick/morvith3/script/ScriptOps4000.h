#pragma once
// Ops 4000-4099: integer maths in wrapping 32-bit arithmetic, bits and bit
// ranges, random numbers from the shared generator, powers and roots, and
// trigonometry in 1/16384 turns.
//
// Where a result has no defined value (division of INT_MIN by -1, a zero
// modulus, a float result outside the int range, a bit range outside 0..31)
// the op answers a fixed value instead of trapping or invoking undefined
// behaviour; see execute.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps4000 {
public:
    static constexpr std::int32_t IntMax = 0x7FFFFFFF;

    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);

    // The plain two-operand ops (add, subtract, multiply, divide, modulo,
    // and, or, min, max): result = a op b, true for those opcodes. Inline,
    // so the interpreter's loop runs them without a call.
    static bool plainBinary(std::int32_t opcode, std::int32_t a, std::int32_t b,
                            std::int32_t& result) {
        const auto ua = static_cast<std::uint32_t>(a);
        const auto ub = static_cast<std::uint32_t>(b);
        switch (opcode) {
            case 4000:
                result = static_cast<std::int32_t>(ua + ub);
                return true;
            case 4001:
                result = static_cast<std::int32_t>(ua - ub);
                return true;
            case 4002:
                result = static_cast<std::int32_t>(ua * ub);
                return true;
            case 4003:
                result = b == 0 ? IntMax : wrappingDivide(a, b);
                return true;
            case 4011:
                result = b == 0 || b == -1 ? 0 : a % b;
                return true;
            case 4014:
                result = a & b;
                return true;
            case 4015:
                result = a | b;
                return true;
            case 4016:
                result = a < b ? a : b;
                return true;
            case 4017:
                result = a > b ? a : b;
                return true;
            default:
                return false;
        }
    }

    // Exposed for the text ops and the tests.
    // a / b truncated; INT_MIN / -1 gives INT_MIN. b must not be 0.
    static std::int32_t wrappingDivide(std::int32_t a, std::int32_t b) {
        if (b == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
        return a / b;
    }
    // A float result as an int: truncated, saturated, NaN gives 0.
    static std::int32_t saturatingInt(double value);
    // The decimal int of text with an optional sign; false when it is not
    // one or does not fit.
    static bool parseDecimal(const std::string_view& text, std::int32_t& out);
};

}  // namespace mrth::tarnwick
