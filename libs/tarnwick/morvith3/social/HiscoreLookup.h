#pragma once
// One player's ranks and values in one hiscore table, as the scripts read
// them: the overall entry, the skill and activity entries by index, and the
// state of the lookup that fills them. The results live here; how a lookup
// travels (the game server or the website) is the subclass's.
//
// A missing entry reads as rank -1 and value -1. One lookup runs at a time:
// start() cancels the running one first.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace mrth::tarnwick {

struct HiscoreEntry {
    std::int32_t rank = -1;
    std::int64_t value = -1;
    friend bool operator==(const HiscoreEntry&, const HiscoreEntry&) = default;
};

class HiscoreLookup {
public:
    enum State : std::int32_t { Idle = 0, Running = 1, ResultsPresent = 2, Failed = 3 };
    // Route 0 asks the game server, anything else the website.
    static constexpr std::int32_t ServerRoute = 0;
    static constexpr std::int32_t WebRoute = 1;
    static constexpr std::int32_t TableCount = 10;

    virtual ~HiscoreLookup() = default;

    // The script's start: cancel, then by the route request() with the
    // table's name or requestFromServer() with its number. A table outside
    // 0..9 names no table: nothing starts and the lookup is left cancelled.
    void start(std::string_view playerName, std::int32_t table);

    // The transports. Each marks the lookup running or failed.
    virtual void request(std::string_view playerName, std::string_view tableName) = 0;
    virtual void requestFromServer(std::string_view playerName, std::int32_t table) = 0;
    // Drops the running lookup; its late answer is ignored.
    virtual void cancel() = 0;

    State getState() const;
    // Whether either table holds an entry.
    bool hasEntries() const { return !m_skills.empty() || !m_activities.empty(); }
    bool failed() const { return m_failed; }
    // Empties both tables and the message, clears the failure, overall -1.
    void reset();

    std::int32_t route() const { return m_route; }
    void setRoute(std::int32_t route) { m_route = route; }
    const std::string& message() const { return m_message; }

    const HiscoreEntry& overall() const { return m_overall; }
    HiscoreEntry skill(std::int32_t index) const { return find(m_skills, index); }
    HiscoreEntry activity(std::int32_t index) const { return find(m_activities, index); }
    // The skill's entry by its name; when that is missing (-1, -1), the
    // activity's of that name; else -1, -1.
    HiscoreEntry entryByName(std::string_view name) const;

    // The name maps the by-name reads use.
    using NameMap = std::unordered_map<std::string, std::int32_t>;
    void setSkillNames(NameMap names) { m_skillNames = std::move(names); }
    void setActivityNames(NameMap names) { m_activityNames = std::move(names); }

    // What the transports store.
    void setOverall(const HiscoreEntry& entry) { m_overall = entry; }
    void setSkill(std::int32_t index, const HiscoreEntry& entry) { m_skills[index] = entry; }
    void setActivity(std::int32_t index, const HiscoreEntry& entry) { m_activities[index] = entry; }
    // Failure with the tables emptied, or with them kept.
    void fail(std::string message);
    void failKeepingResults(std::string message);

protected:
    // True while a transport waits for its answer.
    virtual bool busy() const = 0;

private:
    using Table = std::unordered_map<std::int32_t, HiscoreEntry>;
    static HiscoreEntry find(const Table& table, std::int32_t index);
    static HiscoreEntry findByName(const NameMap& names, const Table& table, std::string_view name);

    Table m_skills;
    Table m_activities;
    NameMap m_skillNames;
    NameMap m_activityNames;
    HiscoreEntry m_overall;
    bool m_failed = false;
    std::string m_message;
    std::int32_t m_route = ServerRoute;
};

}  // namespace mrth::tarnwick
