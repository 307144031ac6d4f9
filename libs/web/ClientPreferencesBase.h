#pragma once
// The client preferences: a preference set saved as text lines
// ("<Name> <value>\r\n") in preferences_client.dat in the product data folder.
//
// The full set (the client's own, on the logic thread) writes all its items
// in name order and drops lines it does not know. The restricted set is read
// on the main thread while the start arguments are read, before the window
// exists; it only knows WindowSavedPosition, rewrites only that line and
// keeps the other lines of the file.
//
// The base has no items of its own: the class that declares the items
// (ClientPreferences) builds them first and then calls open().

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/File.h"
#include "platform/FilePath.h"
#include "web/PreferenceSet.h"

namespace mrth::tarnwick {

class ClientPreferencesBase : public PreferenceSet {
public:
    static constexpr const char* WindowSavedPositionKey = "WindowSavedPosition";
    enum class Access { Full, Restricted };

    // variantWord: the client's game-variant word (names the older files).
    ClientPreferencesBase(Access access, std::string variantWord, FilePath path = defaultPath());

    // The product data folder joined with "preferences_client.dat".
    static FilePath defaultPath();

    // The last steps of building, once the items exist: removes stale
    // replacement files of the current file, loads it; without one, imports
    // the older combined file; when neither opens (or the import fails),
    // saves the defaults. A file larger than PreferencesFile::MaxSmallFileBytes
    // does not open (logged as damaged): nothing of it is read.
    void open();

    // Applies due values, then saves when something changed; the changed mark
    // is cleared whatever the save gives, so the next change tries again.
    void update() override;
    void markChanged(Preference& item) override;
    bool ownsKey(std::string_view key) const { return m_ownedKeys.count(std::string(key)) != 0; }

    // Reads "<key><space or tab><value>" lines into the items. Lines without a
    // value, with an unknown key or (restricted) with a key the set does not
    // own are skipped; a refused value leaves its item as it was.
    void load(File& file);
    // Writes the file whole (see the class comment). False when it could not
    // be written; the previous file is then unchanged.
    [[nodiscard]] bool save();
    // Applies the fields of the older binary file as far as the data goes.
    // False for an empty file; a restricted set imports nothing (true).
    [[nodiscard]] bool importLegacy(std::span<const std::uint8_t> bytes);

    bool isRestricted() const { return m_restricted; }
    bool isChanged() const { return m_changed; }
    const FilePath& path() const { return m_path; }

private:
    FilePath m_path;
    std::string m_variantWord;
    bool m_changed = true;
    bool m_restricted;
    std::unordered_set<std::string> m_ownedKeys{WindowSavedPositionKey};
};

}  // namespace mrth::tarnwick
