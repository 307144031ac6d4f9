/*
 * Ties each item to its owning set: it registers on construction and passes later accesses and
 * changes to that set.
 */
#include "web/Preference.h"

#include "web/PreferenceSet.h"

namespace mrth::tarnwick {

Preference::Preference(PreferenceSet& owner, const char* name, std::int32_t flags)
    : m_owner(owner), m_name(name), m_flags(flags) {
    // Only the base part exists here, so registering must not call the item's pure virtual
    // methods.
    owner.registerPreference(*this);
}

void Preference::accessed() {
    m_owner.onAccess(*this);
}

void Preference::changed() {
    m_owner.markChanged(*this);
}

}  // namespace mrth::tarnwick
