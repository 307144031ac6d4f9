#pragma once
// Ops 4100-4199: building, comparing, measuring and searching texts, case,
// character tests and dates. Texts are UTF-8, counted in characters of one
// to three bytes.
//
// Positions from scripts are clamped to the text (ops 4118, 4121) and an
// unknown font measures 0 (ops 4108, 4109).

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps4100 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);

    enum class Case { Lower, Upper };
    // Through CP1252: ASCII letters, 0xC0-0xDE and 0xE0-0xFE (but 0xD7 and
    // 0xF7) and the pairs 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E, 0x9F/0xFF.
    static std::string changeCase(std::string_view utf8, Case to);
    // The date text of a game day (days after the game's epoch) in the
    // local zone: "%d/%m/%y" for language 3, else "%d-%b-%Y".
    static std::string dayText(std::int32_t day, std::int32_t languageId);
    static std::int32_t characterCount(std::string_view utf8);
};

}  // namespace mrth::tarnwick
