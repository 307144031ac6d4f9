/*
 * Supplies the integer maths of scripts: arithmetic, powers and roots, interpolation, bit fields,
 * trigonometry and parsing of decimal text. Operands are popped in the reverse of the order they
 * were pushed, and each known op pushes one int. The integer helpers wrap at 32 bits by working on
 * unsigned values, because signed overflow is undefined in C++. Results computed in double go
 * through saturatingInt instead, which clamps them to the int range.
 */
#include "tarnwick/morvith3/script/ScriptOps4000.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
// A full turn has 16384 units, and the same number scales sine and cosine results, so 16384 also
// stands for 1.0.
constexpr double TurnUnits = 16384.0;

// Keeps the low 32 bits: 4294967301 becomes 5 and 2147483648 becomes IntMin.
std::int32_t wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t subtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t multiply(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The mask keeps the shift within 0 to 31, as a shift by 32 or more is undefined. Bit 33 therefore
// means bit 1, and bit -1 means bit 31.
std::uint32_t bitOf(std::int32_t bit) {
    return 1u << (static_cast<std::uint32_t>(bit) & 31u);
}

// A bit range: usable only for 0 <= low <= high <= 31. The mask of a
// 32-bit range is 0, as the shift of the original formula gives.
bool bitRange(std::int32_t low, std::int32_t high, std::uint32_t& mask) {
    if (low < 0 || high > 31 || low > high) return false;
    const std::int32_t width = high - low + 1;
    // The mask is not yet shifted: bits 4 to 11 give a width of 8 and 0xFF, which the caller moves
    // up by low. Width 32 is handled apart because 1u << 32 is undefined. With that mask of 0,
    // setting or clearing bits 0 to 31 leaves the value as it was.
    mask = width == 32 ? 0u : (1u << width) - 1u;
    return true;
}

// Zero is answered first, so it gives 0 even for n = 0. Fractions are cut off: the square root of
// 10 gives 3. Even roots of a negative value are NaN, which saturatingInt turns into 0. The cube
// root has its own case because cbrt accepts negative values, where pow with a fractional exponent
// gives NaN.
std::int32_t nthRoot(std::int32_t value, std::int32_t n) {
    if (value == 0) return 0;
    switch (n) {
        case 0:
            return IntMax;
        case 1:
            return value;
        case 2:
            return ScriptOps4000::saturatingInt(std::sqrt(static_cast<double>(value)));
        case 3:
            return ScriptOps4000::saturatingInt(std::cbrt(static_cast<double>(value)));
        case 4:
            return ScriptOps4000::saturatingInt(std::sqrt(std::sqrt(static_cast<double>(value))));
        default:
            return ScriptOps4000::saturatingInt(
                std::pow(static_cast<double>(value), 1.0 / static_cast<double>(n)));
    }
}

std::int32_t turnSine(std::int32_t angle, bool cosine) {
    // Masking brings angles of any size or sign into one turn, so -1 becomes 16383. An angle of
    // 4096 is a quarter turn, whose sine gives 16384 and whose cosine gives 0.
    const double radians = static_cast<double>(angle & 16383) * 2.0 * std::numbers::pi / TurnUnits;
    return ScriptOps4000::saturatingInt((cosine ? std::cos(radians) : std::sin(radians)) *
                                        TurnUnits);
}

}  // namespace

// The tests must come before the cast, which is undefined for NaN and for values outside the int
// range. NaN needs its own test because it compares false with everything. Values in range are cut
// toward zero, so -3.7 gives -3.
std::int32_t ScriptOps4000::saturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return IntMax;
    if (value <= -2147483648.0) return IntMin;
    return static_cast<std::int32_t>(value);
}

// Accepts one optional sign followed by digits only; empty text, a lone sign or a space makes it
// fail. out is written only on success.
bool ScriptOps4000::parseDecimal(const std::string_view& text, std::int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Stopping here keeps long digit strings from overflowing the 64-bit value. The limit is
        // one above IntMax so that "-2147483648" can pass; without the minus sign the same digits
        // fail at the test after the loop.
        if (value > std::int64_t{IntMax} + 1) return false;
    }
    if (negative) value = -value;
    if (value > IntMax) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

ScriptOpResult ScriptOps4000::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 4000:
        case 4001:
        case 4002:
        case 4003:
        case 4011:
        case 4014:
        case 4015:
        case 4016:
        case 4017: {
            // b was pushed last and so comes off first, which matters for the ops where the order
            // of operands counts.
            const std::int32_t b = vm.popInt();
            const std::int32_t a = vm.popInt();
            std::int32_t result = 0;
            (void)plainBinary(opcode, a, b, result);
            vm.pushInt(result);
            return ScriptOpResult::Continue;
        }
        case 4007:
        case 4012:
        case 4013: {
            const std::int32_t b = vm.popInt();
            const std::int32_t a = vm.popInt();
            std::int32_t result = 0;
            switch (opcode) {
                case 4007:
                    // Adds b percent to a: 200 and 15 give 3000 / 100 = 30, so 230. The product
                    // wraps at 32 bits before the division, so a large a gives a wrapped result;
                    // 4018 works in 64 bits and avoids this.
                    result = add(a, wrappingDivide(multiply(a, b), 100));
                    break;
                case 4012:
                    // A zero base gives 0 whatever the exponent. Without this test pow would give
                    // 1 for exponent 0, and infinity, clamped to IntMax, for a negative one.
                    result = a == 0 ? 0
                                    : saturatingInt(
                                          std::pow(static_cast<double>(a), static_cast<double>(b)));
                    break;
                default:
                    result = nthRoot(a, b);
                    break;
            }
            vm.pushInt(result);
            return ScriptOpResult::Continue;
        }
        case 4004:
            vm.pushInt(LcgNextInt(vm.popInt()));
            return ScriptOpResult::Continue;
        case 4005:
            // Works as 4004 with an operand one higher, so 9 here equals 10 there. IntMax wraps to
            // IntMin before the call.
            vm.pushInt(LcgNextInt(add(vm.popInt(), 1)));
            return ScriptOpResult::Continue;
        // Finds y at x on the line through (x0, y0) and (x1, y1). With y0 = 10, y1 = 20, x0 = 0,
        // x1 = 100 and x = 50 the scaled product is 500, the quotient 5 and the result 15. x isn't
        // held between x0 and x1, so x = 200 gives 30. Equal x0 and x1 would divide by zero and
        // give IntMax instead.
        case 4006: {
            const std::int32_t x = vm.popInt();
            const std::int32_t x1 = vm.popInt();
            const std::int32_t x0 = vm.popInt();
            const std::int32_t y1 = vm.popInt();
            const std::int32_t y0 = vm.popInt();
            if (x0 == x1) {
                vm.pushInt(IntMax);
            } else {
                const std::int32_t scaled = multiply(subtract(x, x0), subtract(y1, y0));
                vm.pushInt(add(y0, wrappingDivide(scaled, subtract(x1, x0))));
            }
            return ScriptOpResult::Continue;
        }
        case 4008:
        case 4009:
        case 4010:
        case 4026: {
            const std::int32_t bit = vm.popInt();
            const auto value = static_cast<std::uint32_t>(vm.popInt());
            const std::uint32_t mask = bitOf(bit);
            std::uint32_t result = 0;
            if (opcode == 4008)
                result = value | mask;
            else if (opcode == 4009)
                result = value & ~mask;
            else if (opcode == 4010)
                result = (value & mask) != 0 ? 1u : 0u;
            else
                result = value ^ mask;
            vm.pushInt(static_cast<std::int32_t>(result));
            return ScriptOpResult::Continue;
        }
        case 4018: {
            // Computes a * c / b, multiplying first in 64 bits, where the product of two ints
            // fits. 100000 * 100000 / 50000 gives 200000, though the product alone exceeds 32
            // bits. Only the quotient is cut to 32 bits.
            const std::int32_t c = vm.popInt();
            const std::int32_t b = vm.popInt();
            const std::int32_t a = vm.popInt();
            vm.pushInt(b == 0 ? IntMax : wrap(std::int64_t{a} * c / b));
            return ScriptOpResult::Continue;
        }
        case 4025:
            vm.pushInt(std::popcount(static_cast<std::uint32_t>(vm.popInt())));
            return ScriptOpResult::Continue;
        case 4027:
        case 4028:
        case 4029: {
            const std::int32_t high = vm.popInt();
            const std::int32_t low = vm.popInt();
            const std::int32_t value = vm.popInt();
            std::uint32_t mask = 0;
            if (!bitRange(low, high, mask)) {
                // An unusable range leaves the value unchanged when setting or clearing bits and
                // gives 0 when extracting them.
                vm.pushInt(opcode == 4029 ? 0 : value);
                return ScriptOpResult::Continue;
            }
            const auto bits = static_cast<std::uint32_t>(value);
            // Extraction uses no mask: the left shift drops the bits above high and the right
            // shift those below low. For 0xABCD with bits 4 to 11 the result is 0xBC. Both shifts
            // stay within 0 to 31 because the range was checked, and bits 0 to 31 give the whole
            // value.
            std::uint32_t result = 0;
            if (opcode == 4027)
                result = bits | mask << low;
            else if (opcode == 4028)
                result = bits & ~(mask << low);
            else
                result = (bits << (31 - high)) >> (31 - high + low);
            vm.pushInt(static_cast<std::int32_t>(result));
            return ScriptOpResult::Continue;
        }
        case 4030: {
            const std::int32_t high = vm.popInt();
            const std::int32_t low = vm.popInt();
            const std::int32_t field = vm.popInt();
            const std::int32_t value = vm.popInt();
            std::uint32_t mask = 0;
            if (!bitRange(low, high, mask)) {
                vm.pushInt(value);
                return ScriptOpResult::Continue;
            }
            // A field too large for the range is capped at the range's highest value, not cut to
            // its low bits. Writing 300 into bits 4 to 7 of 0x1234 stores 15 and gives 0x12F4.
            const std::int32_t limit = static_cast<std::int32_t>(mask);
            const auto replaced = static_cast<std::uint32_t>(field < limit ? field : limit);
            const std::uint32_t result =
                (static_cast<std::uint32_t>(value) & ~(mask << low)) | replaced << low;
            vm.pushInt(static_cast<std::int32_t>(result));
            return ScriptOpResult::Continue;
        }
        case 4032:
        case 4033:
            vm.pushInt(turnSine(vm.popInt(), opcode == 4033));
            return ScriptOpResult::Continue;
        case 4034: {
            const std::int32_t x = vm.popInt();
            const std::int32_t y = vm.popInt();
            // atan2 gives half a turn either way, -8192 to 8192 in these units, and the mask below
            // makes negative angles positive. For y = -1 and x = 0 the angle is -4096, which
            // becomes 12288.
            const double turns = std::atan2(static_cast<double>(y), static_cast<double>(x)) *
                                 TurnUnits / (2.0 * std::numbers::pi);
            vm.pushInt(saturatingInt(std::round(turns)) & 16383);
            return ScriptOpResult::Continue;
        }
        case 4035: {
            const std::int32_t a = vm.popInt();
            // Negating as unsigned avoids the overflow for IntMin, which has no positive
            // counterpart and comes back unchanged.
            vm.pushInt(a < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : a);
            return ScriptOpResult::Continue;
        }
        case 4036: {
            std::int32_t value = -1;
            // Text that can't be parsed gives -1, the same result as the text "-1".
            if (!parseDecimal(vm.popString(), value)) value = -1;
            vm.pushInt(value);
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
