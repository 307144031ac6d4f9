// The game client: the value scripts and conditions of older-format
// components, and the verb of a component's targeting mode.
//
// Operands come from the interface file: every skill, variable and table
// index is checked, and one out of range gives 0; a script that runs off
// its end without opcode 0 ends there.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t ExperienceEntries = 99;
constexpr std::int32_t CombinedSkills = 23;  // skills 0-22 add up to the total level
// Opcode 10 gives this when a slot holds the object and 0 otherwise, so a condition can test for
// it with a plain comparison.
constexpr std::int32_t HeldSlotValue = 999999999;
// Returned for a script index the component does not have. isComponentActive compares this -2 like
// a computed value.
constexpr std::int32_t MissingScript = -2;

enum class Operator { Add, Subtract, Divide, Multiply };

// Entry k: floor(P(k + 1) / 4), P(n) = sum over l = 1..n of floor(l + 300 * 2^(l / 7)).
const std::array<std::int32_t, ExperienceEntries>& ExperienceTable() {
    // Built on the first call and shared afterwards; C++ makes the initialisation of a local
    // static happen once, even with several threads.
    static const std::array<std::int32_t, ExperienceEntries> table = [] {
        std::array<std::int32_t, ExperienceEntries> entries{};
        std::int64_t points = 0;
        for (std::int32_t level = 1; level <= ExperienceEntries; ++level) {
            points +=
                static_cast<std::int64_t>(std::floor(level + 300.0 * std::pow(2.0, level / 7.0)));
            // The quarter is taken from the running sum, not from each term, so fractions are not
            // lost. The first three terms are 332, 367 and 406: entry 2 is 1105 / 4 = 276, while
            // separate quarters would add up to 275.
            entries[static_cast<std::size_t>(level - 1)] = static_cast<std::int32_t>(points / 4);
        }
        return entries;
    }();
    return table;
}

// Arithmetic of the accumulator wraps like 32-bit two's complement.
std::int32_t Apply(Operator op, std::int32_t accumulator, std::int32_t value) {
    // Signed overflow is undefined in C++, so the sums run on unsigned copies: 2147483647 plus 1
    // gives -2147483648.
    const auto a = static_cast<std::uint32_t>(accumulator);
    const auto v = static_cast<std::uint32_t>(value);
    switch (op) {
        case Operator::Subtract:
            return static_cast<std::int32_t>(a - v);
        case Operator::Multiply:
            return static_cast<std::int32_t>(a * v);
        case Operator::Divide:
            // A divisor of 0 leaves the accumulator as it was.
            if (value == 0) return accumulator;
            // Dividing the smallest 32-bit value by -1 overflows, so the negation is done unsigned
            // and gives that same value back.
            if (value == -1) return static_cast<std::int32_t>(0u - a);
            return accumulator / value;
        case Operator::Add:
            break;
    }
    return static_cast<std::int32_t>(a + v);
}

// Reads the words of one script; a read past the end ends it.
class ScriptCursor {
public:
    // Only a reference to the words is kept, so the script must outlive the cursor.
    explicit ScriptCursor(const std::vector<std::int32_t>& words) : m_words(words) {}
    bool next(std::int32_t& word) {
        // At the end the caller's word keeps its old value; callers must look at the result first.
        if (m_position >= m_words.size()) return false;
        word = m_words[m_position++];
        return true;
    }

private:
    const std::vector<std::int32_t>& m_words;
    std::size_t m_position = 0;
};

std::int32_t SkillEntry(const std::array<std::int32_t, Client::SkillCount>& table,
                        std::int32_t skill) {
    return skill >= 0 && skill < Client::SkillCount ? table[static_cast<std::size_t>(skill)] : 0;
}

}  // namespace

// The index is a level minus one: index 0 gives 83, the points needed to go from level 1 to level
// 2. Opcode 6 passes the base level minus one, so a base level of 0 becomes index -1 and gives 0.
std::int32_t Client::experienceForLevel(std::int32_t index) {
    return index >= 0 && index < ExperienceEntries
               ? ExperienceTable()[static_cast<std::size_t>(index)]
               : 0;
}

// Folds the script from left to right without precedence: each value opcode is joined to the
// accumulator by the operator waiting in pending. The words 20 10 15 20 3 17 20 2 0 give 10, then
// 10 - 3 = 7, then 7 * 2 = 14. A missing operand returns what has been gathered so far.
std::int32_t Client::runValueScript(const Component& component, std::int32_t n) {
    if (n < 0 || static_cast<std::size_t>(n) >= component.valueScripts.size()) return MissingScript;
    ScriptCursor script(component.valueScripts[static_cast<std::size_t>(n)]);
    std::int32_t accumulator = 0;
    Operator pending = Operator::Add;
    std::int32_t opcode = 0;
    // Opcodes 4 and 10: the object held in the slots of a component.
    const auto slotsOf = [this, &script](std::int32_t& object) -> const Component* {
        std::int32_t interfaceId = 0;
        std::int32_t index = 0;
        // All three words are read before anything is looked up, so the cursor stands on the next
        // opcode even when the component is not found.
        if (!script.next(interfaceId) || !script.next(index) || !script.next(object))
            return nullptr;
        // The interface goes in the upper 16 bits and the index in the lower: 3 and 5 give 196613.
        // The unsigned shift keeps odd operands from overflowing.
        const std::int32_t id = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(interfaceId) << 16) + static_cast<std::uint32_t>(index));
        const ComponentHandle& holder = getComponent(id);
        if (!holder || object == -1) return nullptr;
        // Members' objects count only on members' worlds.
        if (getObjType(object)->m_members && !m_members) return nullptr;
        return holder.get();
    };
    while (script.next(opcode) && opcode != 0) {
        std::int32_t value = 0;
        std::int32_t operand = 0;
        switch (opcode) {
            case 1:
                if (!script.next(operand)) return accumulator;
                value = SkillEntry(m_skillLevels, operand);
                break;
            case 2:
                if (!script.next(operand)) return accumulator;
                value = SkillEntry(m_skillBaseLevels, operand);
                break;
            case 3:
                if (!script.next(operand)) return accumulator;
                value = SkillEntry(m_skillExperience, operand);
                break;
            case 4: {
                std::int32_t object = 0;
                const Component* holder = slotsOf(object);
                if (holder == nullptr) break;
                // The two lists are read in step, so the shorter one sets the limit.
                const std::size_t slots =
                    std::min(holder->slotObjects.size(), holder->slotCounts.size());
                std::uint32_t sum = 0;
                for (std::size_t i = 0; i < slots; ++i) {
                    // Slots store the object number plus one: object 995 is found as 996. A slot
                    // of 0 would match only object -1, which slotsOf has already refused.
                    if (holder->slotObjects[i] == object + 1)
                        sum += static_cast<std::uint32_t>(holder->slotCounts[i]);
                }
                value = static_cast<std::int32_t>(sum);
                break;
            }
            case 5:
                if (!script.next(operand)) return accumulator;
                value = readVarp(operand);
                break;
            case 6:
                if (!script.next(operand)) return accumulator;
                value = experienceForLevel(SkillEntry(m_skillBaseLevels, operand) - 1);
                break;
            case 7:
                if (!script.next(operand)) return accumulator;
                // The product is made in 64 bits, since a variable above about 21 million times
                // 100 no longer fits in 32. A value of 46875 gives 100.
                value = static_cast<std::int32_t>(std::int64_t{readVarp(operand)} * 100 / 46875);
                break;
            case 8:
                value = m_localPlayerHandle ? m_localPlayerHandle->m_combatLevel : 0;
                break;
            case 9:
                for (std::int32_t skill = 0; skill < CombinedSkills; ++skill)
                    value = Apply(Operator::Add, value,
                                  m_skillBaseLevels[static_cast<std::size_t>(skill)]);
                break;
            case 10: {
                std::int32_t object = 0;
                const Component* holder = slotsOf(object);
                if (holder == nullptr) break;
                for (const std::int32_t held : holder->slotObjects) {
                    if (held == object + 1) {
                        value = HeldSlotValue;
                        break;
                    }
                }
                break;
            }
            case 11:
                value = m_energy;
                break;
            case 12:
                value = m_weight;
                break;
            case 13: {
                std::int32_t bit = 0;
                if (!script.next(operand) || !script.next(bit)) return accumulator;
                // Masking with 31 keeps the shift within the width of the word, so bit 33 reads
                // bit 1. The unsigned shift brings the top bit down without copying the sign.
                value = static_cast<std::int32_t>(
                    (static_cast<std::uint32_t>(readVarp(operand)) >> (bit & 31)) & 1u);
                break;
            }
            case 14:
                if (!script.next(operand)) return accumulator;
                value = operand < 0 ? 0 : getVarbit(operand);
                break;
            // Operator opcodes use continue to skip the Apply below, so the operator waits for the
            // next value. Of two in a row, the later one counts.
            case 15:
                pending = Operator::Subtract;
                continue;
            case 16:
                pending = Operator::Divide;
                continue;
            case 17:
                pending = Operator::Multiply;
                continue;
            case 18:
                // Fine positions have 128 units to a tile; the shift gives the tile in the region,
                // and the base turns it into a world tile.
                value = m_localPlayerHandle ? (m_localPlayerHandle->m_fineX >> 7) + m_regionBaseX : 0;
                break;
            case 19:
                value = m_localPlayerHandle ? (m_localPlayerHandle->m_fineY >> 7) + m_regionBaseY : 0;
                break;
            case 20:
                if (!script.next(operand)) return accumulator;
                value = operand;
                break;
            // An unknown opcode reads no operand and counts as the value 0, which still uses up
            // the waiting operator: after opcode 16 it changes nothing, after 17 it makes the
            // accumulator 0.
            default:
                break;
        }
        accumulator = Apply(pending, accumulator, value);
        // An operator holds for one value; without another operator opcode, the next value is
        // added.
        pending = Operator::Add;
    }
    return accumulator;
}

// Script i is compared with value i, and all conditions must hold; the first that fails ends the
// test, so later scripts are not run. A component without conditions is never active.
bool Client::isComponentActive(const Component& component) {
    if (component.conditionOps.empty()) return false;
    for (std::size_t i = 0; i < component.conditionOps.size(); ++i) {
        const std::int32_t value = runValueScript(component, static_cast<std::int32_t>(i));
        // The value list may be shorter than the operator list; a missing value counts as 0.
        const std::int32_t operand =
            i < component.conditionValues.size() ? component.conditionValues[i] : 0;
        bool holds = false;
        switch (component.conditionOps[i]) {
            case 2:
                holds = value < operand;
                break;
            case 3:
                holds = value > operand;
                break;
            case 4:
                holds = value != operand;
                break;
            // Operators other than 2, 3 and 4 test for equality.
            default:
                holds = value == operand;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

std::string Client::getTargetVerb(const Component& component) const {
    // With no target kind set in the flags the component cannot be aimed at anything, so its verb
    // is withheld.
    if (((getComponentFlags(component) >> Component::TargetMaskShift) &
         Component::TargetMaskBits) == 0)
        return {};
    // A verb of blanks and tabs counts as none; another verb is returned with its blanks
    // untouched.
    if (component.targetVerb.find_first_not_of(" \t") == std::string::npos) return {};
    return component.targetVerb;
}

}  // namespace mrth::tarnwick
