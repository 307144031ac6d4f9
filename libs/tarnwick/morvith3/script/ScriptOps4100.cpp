/*
 * Runs the text ops: execute pops an op's arguments, last one first, does the work itself or
 * through the helpers and client services, and pushes exactly one result. Helpers that need
 * character positions walk the UTF-8 text with Utf8DecodeAt, while case changes go through
 * one-byte CP1252. No state is kept between calls; language, appearance and font measurements are
 * asked of the client each time.
 */
#include "tarnwick/morvith3/script/ScriptOps4100.h"

#include <string>

#include "core/Cp1252.h"
#include "core/Utf8.h"
#include "platform/os/OsLocalTime.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

// Added to a day before scaling, so day 0 becomes 11745 * 86400 = 1014768000 seconds.
constexpr std::int64_t EpochDayOffset = 11745;
constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::size_t MaxDateChars = 255;
constexpr std::int32_t PortugueseLanguage = 3;

// Capitals sit 0x20 below their small letters, except the 0x8A, 0x8C and 0x8E pairs at 0x10 and
// 0x9F, whose partner is 0xFF. 0xD7 is the multiplication sign and must stay: adding 0x20 would
// turn it into the division sign 0xF7.
std::uint8_t lowerCp1252(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 0x10;
    if (c == 0x9F) return 0xFF;
    return c;
}

// The inverse of lowerCp1252. 0xFF is kept out of the range because 0xFF - 0x20 is 0xDF, the sharp
// s, not its capital.
std::uint8_t upperCp1252(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 0x10;
    if (c == 0xFF) return 0x9F;
    return c;
}

// The byte offset of character index within text; the text's size past
// its end.
std::size_t byteOffsetOf(std::string_view text, std::int32_t index) {
    // Each decode moves position past one character, so valid text is never cut inside one; an
    // index of 0 or less gives 0.
    std::size_t position = 0;
    for (std::int32_t i = 0; i < index && position < text.size(); ++i)
        (void)Utf8DecodeAt(text.data(), text.size(), position);
    return position;
}

bool printable(std::int32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) || c == 0x20AC || c == 0x152 ||
           c == 0x153 || c == 0x2014 || c == 0x178;
}
bool isDigit(std::int32_t c) {
    return c >= '0' && c <= '9';
}
bool isLetter(std::int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Scanning bytes is enough, as '<' and '>' never occur inside a multi-byte UTF-8 character.
// "a<b>c" gives "ac"; an unclosed '<' drops the rest, and a '>' outside a tag is kept.
std::string withoutTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    for (const char c : text) {
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::int32_t findCharacter(std::string_view text, std::int32_t character) {
    // A negative character becomes a huge unsigned value, so it too is searched as 0xFFFF.
    const std::uint32_t wanted = static_cast<std::uint32_t>(character) > 0xFFFF
                                     ? 0xFFFFu
                                     : static_cast<std::uint32_t>(character);
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t at = position;
        if (Utf8DecodeAt(text.data(), text.size(), position) == wanted)
            return static_cast<std::int32_t>(at);
    }
    return -1;
}

std::int32_t findText(std::string_view text, std::string_view find, std::int32_t start) {
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from > text.size()) return -1;
    const std::size_t found = text.find(find, from);
    if (found == std::string_view::npos) return -1;
    // The find answers a byte offset, so the characters before the match are counted: in "éa" the
    // "a" is at byte 2 but the result is 1.
    return ScriptOps4100::characterCount(text.substr(0, found));
}

// end is exclusive: 1 and 3 cut "bc" from "abcd". Indexes past the text clamp to its size, and a
// start at or after end gives an empty text.
std::string substring(std::string_view text, std::int32_t start, std::int32_t end) {
    const std::size_t from = start <= 0 ? 0 : byteOffsetOf(text, start);
    const std::size_t to = byteOffsetOf(text, end < 0 ? 0 : end);
    return from < to ? std::string(text.substr(from, to - from)) : std::string();
}

}  // namespace

std::string ScriptOps4100::changeCase(std::string_view utf8, Case to) {
    std::string bytes;
    Utf8ToCp1252(utf8, bytes);
    for (char& c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        c = static_cast<char>(to == Case::Lower ? lowerCp1252(byte) : upperCp1252(byte));
    }
    std::string out;
    Cp1252ToUtf8(bytes, out);
    return out;
}

std::string ScriptOps4100::dayText(std::int32_t day, std::int32_t languageId) {
    // Widened to 64 bits first: from day 13111 on, the product, (13111 + 11745) * 86400 =
    // 2147558400, no longer fits 32 bits.
    const std::int64_t seconds = (std::int64_t{day} + EpochDayOffset) * SecondsPerDay;
    return os::FormatLocalTimeInCLocale(
        seconds, languageId == PortugueseLanguage ? "%d/%m/%y" : "%d-%b-%Y", MaxDateChars);
}

std::int32_t ScriptOps4100::characterCount(std::string_view utf8) {
    std::int32_t count = 0;
    std::size_t position = 0;
    while (position < utf8.size()) {
        (void)Utf8DecodeAt(utf8.data(), utf8.size(), position);
        ++count;
    }
    return count;
}

// No call below holds more than one pop, because C++ leaves the order of argument evaluation open;
// further arguments go into locals first, in stack order. An opcode without a case pops nothing.
ScriptOpResult ScriptOps4100::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptClientServices& client = vm.host().clientServices();
    switch (opcode) {
        case 4100:
        case 4102: {
            const std::int32_t n = vm.popInt();
            std::string text = vm.popString();
            // to_string writes the minus itself, so only 0 and up need a sign here: 5 gives "+5"
            // and 0 gives "+0".
            if (opcode == 4102 && n >= 0) text += '+';
            text += std::to_string(n);
            vm.pushString(std::move(text));
            break;
        }
        case 4101: {
            const std::string b = vm.popString();
            std::string a = vm.popString();
            a += b;
            vm.pushString(std::move(a));
            break;
        }
        case 4103:
        case 4122:
            vm.pushString(changeCase(vm.popString(), opcode == 4103 ? Case::Lower : Case::Upper));
            break;
        case 4104:
            vm.pushString(dayText(vm.popInt(), client.languageId()));
            break;
        case 4105: {
            std::string second = vm.popString();
            std::string first = vm.popString();
            ScriptAppearance look;
            // Without an appearance, look is not consulted and the first text is chosen, as for
            // gender 0.
            const bool other = client.localAppearance(look) && look.gender != 0;
            vm.pushString(other ? std::move(second) : std::move(first));
            break;
        }
        case 4106:
            vm.pushString(std::to_string(vm.popInt()));
            break;
        case 4107: {
            const std::string b = vm.popString();
            const std::string a = vm.popString();
            const int order = a.compare(b);
            // compare promises only a sign, so it is reduced to -1, 0 or 1. Bytes compare as
            // unsigned, which for valid UTF-8 is code point order.
            vm.pushInt(order > 0 ? 1 : order < 0 ? -1 : 0);
            break;
        }
        case 4108:
        case 4109: {
            const std::int32_t font = vm.popInt();
            const std::int32_t width = vm.popInt();
            const std::string text = vm.popString();
            std::int32_t lines = 0;
            std::int32_t widest = 0;
            if (!client.measureText(font, text, width, lines, widest)) lines = widest = 0;
            vm.pushInt(opcode == 4108 ? lines : widest);
            break;
        }
        case 4110: {
            const std::int32_t flag = vm.popInt();
            std::string b = vm.popString();
            std::string a = vm.popString();
            vm.pushString(flag == 1 ? std::move(a) : std::move(b));
            break;
        }
        case 4111:
            vm.pushString(Font::quoteMarkup(vm.popString()));
            break;
        case 4112: {
            const std::int32_t character = vm.popInt();
            std::string text = vm.popString();
            // Cut to 16 bits, so at most three bytes are appended; 0x10041 adds "A".
            AppendUtf8(text, static_cast<std::uint32_t>(character) & 0xFFFFu);
            vm.pushString(std::move(text));
            break;
        }
        case 4113:
            // Cut to 16 bits as in op 4112, whereas 4114 to 4116 test the whole int: 0x10041 is
            // printable here but no letter there.
            vm.pushInt(printable(vm.popInt() & 0xFFFF) ? 1 : 0);
            break;
        case 4114: {
            const std::int32_t c = vm.popInt();
            vm.pushInt(isDigit(c) || isLetter(c) ? 1 : 0);
            break;
        }
        case 4115:
            vm.pushInt(isLetter(vm.popInt()) ? 1 : 0);
            break;
        case 4116:
            vm.pushInt(isDigit(vm.popInt()) ? 1 : 0);
            break;
        case 4117:
            vm.pushInt(characterCount(vm.popString()));
            break;
        case 4118: {
            const std::int32_t end = vm.popInt();
            const std::int32_t start = vm.popInt();
            vm.pushString(substring(vm.popString(), start, end));
            break;
        }
        case 4119:
            vm.pushString(withoutTags(vm.popString()));
            break;
        case 4120: {
            const std::int32_t character = vm.popInt();
            vm.pushInt(findCharacter(vm.popString(), character));
            break;
        }
        case 4121: {
            const std::int32_t start = vm.popInt();
            const std::string find = vm.popString();
            vm.pushInt(findText(vm.popString(), find, start));
            break;
        }
        case 4123: {
            std::string c = vm.popString();
            std::string b = vm.popString();
            std::string a = vm.popString();
            ScriptAppearance look;
            // -1 stands for no appearance and, like any pronoun but 0 and 1, picks c.
            const std::int32_t pronoun = client.localAppearance(look) ? look.pronoun : -1;
            vm.pushString(pronoun == 0 ? std::move(a) : pronoun == 1 ? std::move(b) : std::move(c));
            break;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
