#pragma once
// The client variables that client scripts keep on the client: integers and
// texts by id, and lists of texts by id. Variables whose definition is
// marked persistent, and every non-empty list, are saved in
// preferences2.dat in the user folder of the account they belong to.
//
// Each store's values belong to one user folder: the one it loaded from.
// When a login completes for another account, the store first saves what
// is pending into the folder it came from, then empties itself and loads
// the new account's file, so no account sees or writes another's values.
//
// preferences2.dat (version 3, big-endian, texts CP1252 and 0-terminated):
//   version (1) = 3, variable count n (2), n records, list count m (2), m records
//   variable record: id (2), type (1): 0 then an int (4), or 2 then a text
//   list record:     id (2), text count k (2), k texts
// Versions 0 and 1 have untyped integer records followed by id-and-text
// pairs that are skipped; version 2 has no lists; above 3 is not read.
//
// Logic thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScriptValue.h"
#include "platform/FilePath.h"
#include "web/StringList.h"

namespace mrth::tarnwick {

// What the definitions say, as the loading stages copy it from the config
// archive: one persistent flag per client-variable definition and per list
// definition, and the number of transient texts.
struct ClientVarDefinitions {
    std::vector<bool> variablePersistent;
    std::size_t transientTextCount = 0;
    std::vector<bool> listPersistent;
};

class PersistentClientVars {
public:
    // Wall-clock milliseconds (seconds * 1000).
    using WallClock = std::function<std::int64_t()>;

    static constexpr std::int64_t SaveIntervalMs = 60000;
    static constexpr int FileVersion = 3;
    // Ids and counts are written in two bytes: definitions past this many
    // are not taken (their ids count as having no definition), and a list
    // writes at most this many texts.
    static constexpr std::size_t MaxRecords = 65535;

    // The build-type name in the older file name: "LIVE" (0), "RC", "WIP",
    // "BUILDLIVE" (3), "ERROR" (-1), "INVALID" for anything else.
    static const char* buildTypeName(std::int32_t buildType);
    static std::int64_t systemWallClock();

    // Sizes the flag tables and the transient texts, then loads the file of
    // userFolder (the client's user folder of the moment).
    PersistentClientVars(const ClientVarDefinitions& definitions, std::int32_t buildType,
                         FilePath userFolder, WallClock wallClock = &systemWallClock);

    // Stores the integer; a persistent id marks the store changed.
    void setInt(std::int32_t id, std::int32_t value);
    // The integer, or -1 when the id holds nothing or a text.
    std::int32_t getInt(std::int32_t id) const;
    // Whether storing a text marks a persistent variable's store changed.
    enum class Mark { Never, IfPersistent };
    // Stores the text; by default does not mark the store changed (a
    // persistent text goes with the next save something else causes).
    void setString(std::int32_t id, std::string_view text, Mark mark = Mark::Never);
    // The text, or the empty text when the id holds nothing or an integer.
    std::string getString(std::int32_t id) const;
    // The list of a list id, created empty on first use; null when the id is
    // not below the number of list definitions.
    StringList* getList(std::int32_t id);
    std::vector<std::string>& transientTexts() { return m_transientTexts; }

    // At each login: drops every non-persistent variable below the number of
    // definitions and empties the transient texts. Lists stay.
    void resetTransient();
    // The login completion, after the user id is set and the user folder
    // made: useUserFolder(GetUserDataFolder()), then resetTransient().
    void loginCompleted();
    // Makes folder the store's own. When it differs from the current one,
    // pending changes are saved into the current one first, then every
    // variable and list is dropped and folder's file is loaded.
    void useUserFolder(const FilePath& folder);

    // A variable change or any changed list waits to be saved.
    bool needsSave() const;
    // Each logic tick in game: saves when needed and the last save is more
    // than SaveIntervalMs ago.
    void saveIfDue();
    // Writes the file into the store's user folder. False, with the store
    // still marked changed, when it could not be written.
    [[nodiscard]] bool save();

    const FilePath& userFolder() const { return m_userFolder; }
    FilePath filePath() const;

private:
    bool isPersistentVariable(std::int32_t id) const;
    bool isPersistentList(std::int32_t id) const;
    void load();
    void loadBytes(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> serialize() const;

    std::vector<bool> m_variablePersistent;
    std::map<std::int32_t, ScriptValue> m_variables;
    std::vector<std::string> m_transientTexts;
    bool m_changed = false;
    std::int64_t m_lastSaveMs = 0;
    std::vector<bool> m_listPersistent;
    std::map<std::int32_t, StringList> m_lists;

    std::string m_buildTypeName;
    FilePath m_userFolder;
    WallClock m_wallClock;
};

}  // namespace mrth::tarnwick
