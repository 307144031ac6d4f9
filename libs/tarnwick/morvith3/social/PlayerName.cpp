/*
 * Builds a name's key from its code points by trimming both ends, dropping what is not allowed and
 * folding the rest. isAllowedChar() and foldChar() rest on the same Latin-1 folding, so a letter
 * that one lets through has a key byte in the other. Order and hash then work on the finished key
 * alone.
 */
#include "tarnwick/morvith3/social/PlayerName.h"

#include <utility>
#include <vector>

#include "core/Fnv1.h"
#include "core/Utf8.h"

namespace mrth::tarnwick {
namespace {

// Code points of the text, those above 0xFFFF read as 0xFFFF.
std::vector<std::uint32_t> CodePoints(std::string_view text) {
    std::vector<std::uint32_t> points;
    points.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::uint32_t point = Utf8DecodeAt(text.data(), text.size(), position);
        points.push_back(point > 0xFFFF ? 0xFFFF : point);
    }
    return points;
}

// The Latin-1 letters a key keeps, by what they fold to; 0 is dropped.
char FoldLatin1(std::uint32_t point) {
    // Capitals lie 0x20 below their small letters: 0xC9 becomes 0xE9 and folds to 'e'. The shift
    // also turns 0xD7 into 0xF7, which no range below accepts, so it is dropped. 0xDF and 0xFF lie
    // outside the shifted range and are tested by themselves.
    const std::uint32_t lower = point >= 0xC0 && point <= 0xDE ? point + 0x20 : point;
    if (lower >= 0xE0 && lower <= 0xE4) return 'a';
    if (lower == 0xE7) return 'c';
    if (lower >= 0xE8 && lower <= 0xEB) return 'e';
    if (lower >= 0xED && lower <= 0xEF) return 'i';
    if (lower == 0xF1) return 'n';
    if (lower >= 0xF2 && lower <= 0xF6) return 'o';
    if (lower >= 0xF9 && lower <= 0xFC) return 'u';
    if (point == 0xDF) return 'b';
    if (point == 0xFF) return 'y';
    return 0;
}

}  // namespace

PlayerName::PlayerName(std::string_view text, std::int32_t kind)
    : m_displayText(text), m_canonicalKey(canonicalize(text, kind)) {}

PlayerName PlayerName::fromString(std::string text, std::int32_t kind) {
    PlayerName name;
    // The key is made before the text is moved away, since it is read from that text.
    name.m_canonicalKey = canonicalize(text, kind);
    name.m_displayText = std::move(text);
    return name;
}

std::int32_t PlayerName::compare(const PlayerName& other) const {
    if (m_canonicalKey.empty()) return other.m_canonicalKey.empty() ? 0 : 1;
    if (other.m_canonicalKey.empty()) return -1;
    const int order = m_canonicalKey.compare(other.m_canonicalKey);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::uint32_t PlayerName::hash() const {
    if (m_canonicalKey.empty()) return 0;
    return Fnv1Hash32(m_canonicalKey);
}

bool PlayerName::isTrimChar(std::uint32_t codePoint) {
    return codePoint == 0x20 || codePoint == '-' || codePoint == '_' || codePoint == 0xA0;
}

bool PlayerName::isAllowedChar(std::uint32_t codePoint) {
    if ((codePoint >= '0' && codePoint <= '9') || (codePoint >= 'A' && codePoint <= 'Z') ||
        (codePoint >= 'a' && codePoint <= 'z')) {
        return true;
    }
    if (isTrimChar(codePoint) || codePoint == '[' || codePoint == ']' || codePoint == '#')
        return true;
    // 0x178 is the capital of 0xFF but lies outside Latin-1, so it needs its own test here and in
    // foldChar().
    return codePoint == 0x178 || FoldLatin1(codePoint) != 0;
}

char PlayerName::foldChar(std::uint32_t codePoint) {
    // Separators inside a name all become one byte, so "Foo Bar", "foo-bar" and "FOO_BAR" share
    // the key "foo_bar".
    if (isTrimChar(codePoint)) return '_';
    if (codePoint >= 'A' && codePoint <= 'Z') return static_cast<char>(codePoint - 'A' + 'a');
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    if (codePoint == 0x178) return 'y';
    return FoldLatin1(codePoint);
}

std::string PlayerName::canonicalize(std::string_view text, std::int32_t kind) {
    if (text.empty()) return {};
    const std::vector<std::uint32_t> points = CodePoints(text);
    std::size_t begin = 0;
    while (begin < points.size() && isTrimChar(points[begin])) ++begin;
    // Trimming comes before dropping, so a separator beside a dropped character stays: "bob_!"
    // gives "bob_", not "bob".
    std::size_t end = points.size();
    while (end > begin && isTrimChar(points[end - 1])) --end;
    const std::size_t limit = maxKeyLength(kind);
    std::string key;
    for (std::size_t i = begin; i < end; ++i) {
        // Dropped characters do not count towards the limit, only the bytes that reach the key do.
        if (!isAllowedChar(points[i])) continue;
        key.push_back(foldChar(points[i]));
        // Longer than the limit gives no key at all.
        if (key.size() > limit) return {};
    }
    return key;
}

}  // namespace mrth::tarnwick
