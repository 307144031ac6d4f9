/*
 * Holds the script variables and lists by id and decides when they go to disk. The setters write
 * into one map and raise m_changed for ids flagged persistent; saveIfDue turns that mark, or a
 * changed mark on a list, into a save once the interval has passed. A login moves the store to
 * another folder in a fixed order: save the old values, empty the maps, load the new file, then
 * drop what is not persistent.
 */
#include "web/PersistentClientVars.h"

#include <algorithm>
#include <utility>

#include "platform/FileLocations.h"
#include "platform/os/OsLocalTime.h"

namespace mrth::tarnwick {

namespace {

// Ids at or past the cap fall outside the table, and the range checks then treat them as not
// persistent: of 70000 flags, ids 0 to 65534 keep theirs.
std::vector<bool> Capped(const std::vector<bool>& flags) {
    const std::size_t count = std::min(flags.size(), PersistentClientVars::MaxRecords);
    return std::vector<bool>(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

const char* PersistentClientVars::buildTypeName(std::int32_t buildType) {
    switch (buildType) {
        case 0:
            return "LIVE";
        case 1:
            return "RC";
        case 2:
            return "WIP";
        case 3:
            return "BUILDLIVE";
        case -1:
            return "ERROR";
        default:
            return "INVALID";
    }
}

std::int64_t PersistentClientVars::systemWallClock() {
    return os::WallClockSeconds() * 1000;
}

PersistentClientVars::PersistentClientVars(const ClientVarDefinitions& definitions,
                                           std::int32_t buildType, FilePath userFolder,
                                           WallClock wallClock)
    : m_variablePersistent(Capped(definitions.variablePersistent)),
      m_transientTexts(definitions.transientTextCount),
      m_listPersistent(Capped(definitions.listPersistent)),
      m_buildTypeName(buildTypeName(buildType)),
      m_userFolder(std::move(userFolder)),
      m_wallClock(std::move(wallClock)) {
    // Needs the flag tables, the build-type name and the folder, so it runs after all members are
    // set.
    load();
}

bool PersistentClientVars::isPersistentVariable(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < m_variablePersistent.size() &&
           m_variablePersistent[static_cast<std::size_t>(id)];
}

bool PersistentClientVars::isPersistentList(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < m_listPersistent.size() &&
           m_listPersistent[static_cast<std::size_t>(id)];
}

void PersistentClientVars::setInt(std::int32_t id, std::int32_t value) {
    m_variables[id] = ScriptValue(value);
    // The old value is not compared: storing the same number again still causes a save.
    if (isPersistentVariable(id)) m_changed = true;
}

std::int32_t PersistentClientVars::getInt(std::int32_t id) const {
    const auto found = m_variables.find(id);
    if (found == m_variables.end() || found->second.GetKind() != ScriptValue::Kind::Integer)
        return -1;
    return found->second.Integer();
}

void PersistentClientVars::setString(std::int32_t id, std::string_view text, Mark mark) {
    m_variables[id] = ScriptValue(text);
    if (mark == Mark::IfPersistent && isPersistentVariable(id)) m_changed = true;
}

std::string PersistentClientVars::getString(std::int32_t id) const {
    const auto found = m_variables.find(id);
    if (found == m_variables.end() || found->second.GetKind() != ScriptValue::Kind::Text) return {};
    return found->second.Text();
}

// The persistent flag is not asked here, only the id range. The pointer survives the creation of
// other lists, since map entries do not move, but ends when useUserFolder clears the map.
StringList* PersistentClientVars::getList(std::int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= m_listPersistent.size()) return nullptr;
    return &m_lists[id];
}

void PersistentClientVars::resetTransient() {
    const auto count = static_cast<std::int64_t>(m_variablePersistent.size());
    // Ids at or past the number of definitions stay: with 10 definitions, 12 is kept while a
    // non-persistent 3 goes.
    std::erase_if(m_variables, [this, count](const auto& entry) {
        return entry.first < count && !isPersistentVariable(entry.first);
    });
    for (std::string& text : m_transientTexts) text.clear();
}

void PersistentClientVars::loginCompleted() {
    // Comes first, so that the reset also runs over what was loaded. With an unchanged folder it
    // does nothing, and the reset still happens.
    useUserFolder(GetUserDataFolder());
    resetTransient();
}

void PersistentClientVars::useUserFolder(const FilePath& folder) {
    if (folder.View() == m_userFolder.View()) return;
    // What is pending belongs to the folder it was loaded from. A failed save
    // cannot be kept for later: the values are about to be replaced.
    if (needsSave()) static_cast<void>(save());
    // load leaves the maps alone when the new folder has no usable file, so the previous account's
    // values must be gone before it runs.
    m_variables.clear();
    m_lists.clear();
    m_changed = false;
    m_userFolder = folder;
    load();
}

bool PersistentClientVars::needsSave() const {
    if (m_changed) return true;
    return std::any_of(m_lists.begin(), m_lists.end(),
                       [](const auto& entry) { return entry.second.changed; });
}

void PersistentClientVars::saveIfDue() {
    if (!needsSave()) return;
    // Strictly more than the interval: after a save at 100000, a call at 160000 still waits. A
    // failed save does not move m_lastSaveMs, so the next call tries again.
    if (m_wallClock() - m_lastSaveMs <= SaveIntervalMs) return;
    static_cast<void>(save());
}

}  // namespace mrth::tarnwick
