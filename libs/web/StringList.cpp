/*
 * Edits and searches a plain vector of texts, kept in the order they were added or inserted. Each
 * editing method sets the changed flag only when it really altered the vector, so calls without
 * effect cause no save; nothing here clears the flag. Indexes are signed and checked by one
 * helper, and an index out of range makes an edit do nothing.
 */
#include "web/StringList.h"

#include <algorithm>
#include <cstdint>

#include "core/StringUtils.h"
#include "core/WildcardMatch.h"

namespace mrth::tarnwick {

namespace {

// Leaves bytes outside A-Z alone, so accented CP1252 letters keep their case.
char FoldByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string StringList::foldCase(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldByte);
    return folded;
}

// The negative test comes first, as the cast would turn -1 into a huge unsigned number.
bool StringList::inRange(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < texts.size();
}

void StringList::append(std::string_view text) {
    texts.emplace_back(text);
    changed = true;
}

void StringList::appendUnique(std::string_view text) {
    // Goes through append, which also sets changed; a text already present leaves the flag alone.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) append(text);
}

void StringList::appendUniqueIgnoreCase(std::string_view text) {
    if (std::none_of(texts.begin(), texts.end(),
                     [text](const std::string& item) { return EqualsIgnoreCase(item, text); }))
        append(text);
}

void StringList::insert(std::int32_t index, std::string_view text) {
    // In a list of three, indexes 0 to 2 are accepted and 3 is not, so adding at the end takes
    // append.
    if (!inRange(index)) return;
    texts.emplace(texts.begin() + index, text);
    changed = true;
}

void StringList::set(std::int32_t index, std::string_view text) {
    if (!inRange(index)) return;
    std::string& item = texts[static_cast<std::size_t>(index)];
    // Writing an equal text is no change and must not mark the list for saving.
    if (item == text) return;
    item = text;
    changed = true;
}

std::string StringList::get(std::int32_t index) const {
    return inRange(index) ? texts[static_cast<std::size_t>(index)] : std::string();
}

std::int32_t StringList::size() const {
    return static_cast<std::int32_t>(texts.size());
}

void StringList::removeAll(std::string_view text) {
    // std::erase returns how many items it removed; zero leaves the flag as it was.
    if (std::erase(texts, text) != 0) changed = true;
}

void StringList::removeAllIgnoreCase(std::string_view text) {
    if (std::erase_if(
            texts, [text](const std::string& item) { return EqualsIgnoreCase(item, text); }) != 0)
        changed = true;
}

void StringList::removeAt(std::int32_t index) {
    if (!inRange(index)) return;
    texts.erase(texts.begin() + index);
    changed = true;
}

void StringList::clear() {
    if (texts.empty()) return;
    texts.clear();
    changed = true;
}

bool StringList::contains(std::string_view text, bool pattern) const {
    if (!pattern) return std::find(texts.begin(), texts.end(), text) != texts.end();
    // WildcardMatch is given C strings, and a string_view need not end in a zero byte, hence the
    // copy.
    const std::string pat(text);
    return std::any_of(texts.begin(), texts.end(), [&pat](const std::string& item) {
        return WildcardMatch(pat.c_str(), item.c_str());
    });
}

bool StringList::containsIgnoreCase(std::string_view text, bool pattern) const {
    if (!pattern)
        return std::any_of(texts.begin(), texts.end(), [text](const std::string& item) {
            return EqualsIgnoreCase(item, text);
        });
    // The pattern is folded once, before the loop, and each item is folded inside it.
    const std::string pat = foldCase(text);
    std::string folded;  // one buffer for every item
    return std::any_of(texts.begin(), texts.end(), [&pat, &folded](const std::string& item) {
        folded.assign(item);
        std::transform(folded.begin(), folded.end(), folded.begin(), FoldByte);
        // The equality test lets a text containing pattern characters find an item spelled the
        // same, even where the pattern itself would not match it.
        return folded == pat || WildcardMatch(pat.c_str(), folded.c_str());
    });
}

}  // namespace mrth::tarnwick
