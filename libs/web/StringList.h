#pragma once
// A list of texts that client scripts keep for the user, held by the
// persistent client variables by list id. Every operation that changes the
// texts sets changed, the store's sign that its file must be saved.
// Case folding touches the ASCII letters only (the texts are CP1252);
// patterns are those of WildcardMatch, with the item as the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::tarnwick {

struct StringList {
    std::vector<std::string> texts;
    bool changed = false;

    void append(std::string_view text);
    void appendUnique(std::string_view text);
    void appendUniqueIgnoreCase(std::string_view text);
    // Inserts before item index; an index equal to the size does nothing.
    void insert(std::int32_t index, std::string_view text);
    // Replaces item index when it differs from text.
    void set(std::int32_t index, std::string_view text);
    // Item index, or the empty text when index is out of range.
    std::string get(std::int32_t index) const;
    std::int32_t size() const;
    void removeAll(std::string_view text);
    void removeAllIgnoreCase(std::string_view text);
    void removeAt(std::int32_t index);
    void clear();
    // pattern: text is a WildcardMatch pattern; otherwise an exact match.
    bool contains(std::string_view text, bool pattern) const;
    // Both sides folded; a pattern also matches an equal text.
    bool containsIgnoreCase(std::string_view text, bool pattern) const;

    // Lowers 'A'-'Z' only.
    static std::string foldCase(std::string_view text);

private:
    bool inRange(std::int32_t index) const;
};

}  // namespace mrth::tarnwick
