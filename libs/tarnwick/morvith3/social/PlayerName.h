#pragma once
// A player name as the social code keeps it: the text as received or typed,
// and a canonical key computed once from it, on which equality, order and
// hash work. Names that differ only in case, accents or separators share a
// key. A text that gives no valid key (nothing allowed left, or longer than
// the kind's limit) has the empty key; all such names are equal.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class PlayerName {
public:
    // Kind 5 allows 20 key characters, every other kind 12.
    static constexpr std::int32_t LongNameKind = 5;

    PlayerName() = default;
    explicit PlayerName(std::string_view text, std::int32_t kind = 0);
    // The same, taking the text over.
    static PlayerName fromString(std::string text, std::int32_t kind);

    const std::string& displayText() const { return m_displayText; }
    const std::string& getCanonical() const { return m_canonicalKey; }

    bool equals(const PlayerName& other) const { return m_canonicalKey == other.m_canonicalKey; }
    // -1, 0 or 1 by the keys' unsigned bytes; an empty key sorts after all others.
    std::int32_t compare(const PlayerName& other) const;
    // FNV-1 over the key; 0 for the empty key.
    std::uint32_t hash() const;

    // The key of text for kind: trim characters cut at both ends, characters
    // not allowed dropped, the rest folded to one byte each.
    static std::string canonicalize(std::string_view text, std::int32_t kind);
    static bool isTrimChar(std::uint32_t codePoint);
    static bool isAllowedChar(std::uint32_t codePoint);
    // The key byte of an allowed character.
    static char foldChar(std::uint32_t codePoint);
    static std::size_t maxKeyLength(std::int32_t kind) { return kind == LongNameKind ? 20 : 12; }

private:
    std::string m_displayText;
    std::string m_canonicalKey;
};

}  // namespace mrth::tarnwick
