#pragma once
// A set of named preference items and their numeric-id bindings, kept in
// sorted arrays: names by the bytes of the lower-cased name, ids by value.
// Items and bindings belong to the class that declares them and live as long
// as the set; the set only refers to them. One thread uses a set.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::tarnwick {

class Preference;
class PreferenceBinding;

class PreferenceSet {
public:
    PreferenceSet() = default;
    virtual ~PreferenceSet() = default;
    PreferenceSet(const PreferenceSet&) = delete;
    PreferenceSet& operator=(const PreferenceSet&) = delete;

    // Applies every deferred value that is due.
    virtual void update();
    // Hooks: an item's value changed / an item is about to be read or set.
    virtual void markChanged(Preference& item);
    virtual void onAccess(Preference& item);

    // A name already present keeps its first item (the item calls this as it is built).
    void registerPreference(Preference& item);
    // An id already present keeps its first binding.
    void registerBinding(PreferenceBinding& binding);

    // By name, ignoring the case of A-Z; null when unknown.
    Preference* findByName(std::string_view name) const;
    PreferenceBinding* findBinding(std::int32_t id) const;
    // Every item in name order.
    void forEach(const std::function<void(Preference&)>& callback) const;

private:
    struct NamedItem {
        std::string lowerName;
        Preference* item;
    };
    std::vector<NamedItem> m_names;
    std::vector<PreferenceBinding*> m_bindings;
};

}  // namespace mrth::tarnwick
