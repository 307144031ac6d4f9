/*
 * Recases text in one pass over its CP1252 bytes, where each character is one byte, with a small
 * state carried from character to character.
 */
#include "tarnwick/morvith3/net/SentenceCase.h"

#include <cstdint>

#include "core/Cp1252.h"
#include "core/Cp1252CharClass.h"
#include "tarnwick/morvith3/net/ProtocolText.h"

namespace mrth::tarnwick {

void toSentenceCase(std::string& text) {
    enum class State { Start, Word, Other };
    std::string bytes;
    Utf8ToCp1252Bytes(text, bytes);
    State state = State::Start;
    for (char& c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        // Uses the state left by the previous character: "hELLO wORLD. ok" becomes "Hello world.
        // Ok".
        if (state == State::Word) byte = Cp1252CharClass::toLowerCase(byte);
        if (state == State::Start) byte = Cp1252CharClass::toUpperCase(byte);
        c = static_cast<char>(byte);
        if (Cp1252CharClass::isLetter(byte)) {
            state = State::Word;
        } else if (byte == '!' || byte == '.' || byte == '?') {
            state = State::Start;
        } else if (byte != ' ' && byte != '\t' && byte != '\n') {
            state = State::Other;
        } else if (state != State::Start) {
            // A blank ends a word but keeps a pending sentence start.
            state = State::Other;
        }
    }
    Cp1252ToUtf8(bytes, text);
}

}  // namespace mrth::tarnwick
