#pragma once
// What selecting a world changes in the game client: the members state,
// the title logo, the world's host, id, flags and ports, and the login
// screen's two world flags. The game client implements it; tests record.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class WorldSelectHost {
public:
    virtual ~WorldSelectHost() = default;

    virtual bool membersWorld() const = 0;
    // Stores the flag and clears the object caches that depend on it.
    virtual void setMembersWorld(bool members) = 0;
    virtual std::int32_t worldFlags() const = 0;
    // The title logo for a world of these flags.
    virtual void loadTitleLogo(std::int32_t flags) = 0;
    virtual void setWorldHost(const std::string& host) = 0;
    // The world id and the LastWorldId preference.
    virtual void setWorldId(std::int32_t id) = 0;
    virtual void setWorldFlags(std::int32_t flags) = 0;
    // The game and second ports for the current world id and environment.
    virtual void selectGamePorts() = 0;
    virtual std::int32_t defaultWorldId() const = 0;
    // The login screen's worldWarningShown and defaultWorldChecked.
    virtual void setLoginWorldFlags(bool warningShown, bool defaultWorldChecked) = 0;
};

}  // namespace mrth::tarnwick
