/*
 * Sends a hiscore query down the transport the route selects, then answers reads from the maps
 * that transport fills. The entries, the failure flag and the message are emptied together by
 * reset(), while the name maps and the route survive it.
 */
#include "tarnwick/morvith3/social/HiscoreLookup.h"

#include <utility>

#include "core/StartupTables.h"

namespace mrth::tarnwick {

static_assert(HiscoreTableNames.size() == HiscoreLookup::TableCount);

void HiscoreLookup::start(std::string_view playerName, std::int32_t table) {
    cancel();
    // Only ten tables have a name; another index would read past them.
    if (table < 0 || table >= TableCount) return;
    if (m_route != ServerRoute)
        request(playerName, HiscoreTableNames[static_cast<std::size_t>(table)]);
    else
        requestFromServer(playerName, table);
}

// The order of the checks is the precedence: a running lookup hides everything, and a failure
// hides entries that were kept. With only the overall entry set, the state is still Idle.
HiscoreLookup::State HiscoreLookup::getState() const {
    if (busy()) return Running;
    if (m_failed) return Failed;
    if (hasEntries()) return ResultsPresent;
    return Idle;
}

void HiscoreLookup::reset() {
    m_skills.clear();
    m_activities.clear();
    m_failed = false;
    m_overall = HiscoreEntry{};
    m_message.clear();
}

HiscoreEntry HiscoreLookup::entryByName(std::string_view name) const {
    // A skill entry stored as rank -1 and value -1 counts as missing too, so the activities are
    // tried next.
    const HiscoreEntry skillEntry = findByName(m_skillNames, m_skills, name);
    if (skillEntry != HiscoreEntry{}) return skillEntry;
    return findByName(m_activityNames, m_activities, name);
}

void HiscoreLookup::fail(std::string message) {
    // Has to come first: reset() clears the flag and the message that the next call sets.
    reset();
    failKeepingResults(std::move(message));
}

void HiscoreLookup::failKeepingResults(std::string message) {
    m_failed = true;
    m_message = std::move(message);
}

HiscoreEntry HiscoreLookup::find(const Table& table, std::int32_t index) {
    const auto found = table.find(index);
    return found != table.end() ? found->second : HiscoreEntry{};
}

HiscoreEntry HiscoreLookup::findByName(const NameMap& names, const Table& table,
                                       std::string_view name) {
    const auto found = names.find(std::string(name));
    return found != names.end() ? find(table, found->second) : HiscoreEntry{};
}

}  // namespace mrth::tarnwick
