/*
 * Keeps preferences and bindings in two arrays that stay sorted as they are filled, so a lookup is
 * a binary search. Names are lower-cased both when stored and when looked up, which is what makes
 * the search ignore case. The periodic update and forEach walk the same name array, so an item
 * refused at registration is missed by them as well as by findByName.
 */
#include "web/PreferenceSet.h"

#include <algorithm>

#include "web/Preference.h"
#include "web/PreferenceBinding.h"

namespace mrth::tarnwick {

namespace {

// Works on a copy and changes only A-Z, whatever the locale; other bytes pass through. "Web_Size"
// becomes "web_size".
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

void PreferenceSet::update() {
    for (const NamedItem& entry : m_names) entry.item->applyDue();
}

// This hook and onAccess do nothing here; a derived set overrides them to react.
void PreferenceSet::markChanged(Preference& /*item*/) {}

void PreferenceSet::onAccess(Preference& /*item*/) {}

// The item's name must be ready by this call, as the key is taken from it once and kept.
void PreferenceSet::registerPreference(Preference& item) {
    std::string lower = LowerAscii(item.name());
    // std::string orders by unsigned bytes, a shorter name first on a common prefix.
    const auto place = std::lower_bound(
        m_names.begin(), m_names.end(), lower,
        [](const NamedItem& entry, const std::string& key) { return entry.lowerName < key; });
    // lower_bound gives the first entry not below the key, so a duplicate can only be at this
    // place.
    if (place != m_names.end() && place->lowerName == lower) return;
    m_names.insert(place, NamedItem{std::move(lower), &item});
}

// The array is ordered by id(), so a binding's id must not change once it is registered.
void PreferenceSet::registerBinding(PreferenceBinding& binding) {
    const auto place = std::lower_bound(
        m_bindings.begin(), m_bindings.end(), binding.id(),
        [](const PreferenceBinding* entry, std::int32_t id) { return entry->id() < id; });
    if (place != m_bindings.end() && (*place)->id() == binding.id()) return;
    m_bindings.insert(place, &binding);
}

Preference* PreferenceSet::findByName(std::string_view name) const {
    const std::string lower = LowerAscii(name);
    const auto place = std::lower_bound(
        m_names.begin(), m_names.end(), lower,
        [](const NamedItem& entry, const std::string& key) { return entry.lowerName < key; });
    // The place found may be the end or the next larger name, so equality is tested before use.
    return place != m_names.end() && place->lowerName == lower ? place->item : nullptr;
}

PreferenceBinding* PreferenceSet::findBinding(std::int32_t id) const {
    const auto place = std::lower_bound(
        m_bindings.begin(), m_bindings.end(), id,
        [](const PreferenceBinding* entry, std::int32_t key) { return entry->id() < key; });
    return place != m_bindings.end() && (*place)->id() == id ? *place : nullptr;
}

// The callback must not register items: an insert would invalidate the iterators of this loop.
void PreferenceSet::forEach(const std::function<void(Preference&)>& callback) const {
    for (const NamedItem& entry : m_names) callback(*entry.item);
}

}  // namespace mrth::tarnwick
