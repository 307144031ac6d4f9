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
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);

    // Exposed for the text ops and the tests.
    // a / b truncated; INT_MIN / -1 gives INT_MIN. b must not be 0.
    static std::int32_t wrappingDivide(std::int32_t a, std::int32_t b);
    // A float result as an int: truncated, saturated, NaN gives 0.
    static std::int32_t saturatingInt(double value);
    // The decimal int of text with an optional sign; false when it is not
    // one or does not fit.
    static bool parseDecimal(const std::string_view& text, std::int32_t& out);
};

}  // namespace mrth::tarnwick
