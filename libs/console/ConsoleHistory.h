#pragma once
// The lines that ran, oldest first, behind the Up and Down keys, and their
// file: plain text, one line each, LF ends, oldest first. Browsing keeps
// the unfinished line aside as the draft; with a typed prefix it visits
// only the entries that start with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleInputLine.h"
#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth {

class ConsoleHistory {
public:
    static constexpr std::int32_t NotBrowsing = -1;
    // The client keeps 20 lines; a larger file is no history of ours.
    static constexpr std::uint64_t MaxFileBytes = 1024 * 1024;
    // What one line read of the file takes with its line end: a longer entry
    // is saved cut to this, so that the file never holds a line the load
    // would split, nor grows past what it reads.
    static constexpr std::size_t MaxSavedEntryBytes = File::MaxLineBytes - 1;

    const std::vector<std::string>& Entries() const { return m_entries; }
    // The entry shown, counted from the newest (0); -1 when not browsing.
    std::int32_t Index() const { return m_index; }
    const std::string& Prefix() const { return m_prefix; }

    // Moves a line already kept to the newest place; browsing ends.
    void Add(const std::string& line);
    // The input line shows entry n from the newest, cursor at its end.
    void Recall(std::int32_t n, ConsoleInputLine& input);
    // The Up and Down keys.
    void Older(ConsoleInputLine& input);
    void Newer(ConsoleInputLine& input);

    // The entries become the lines of the file, oldest first (1024 bytes at
    // most a line; longer ones become several entries), and browsing ends.
    // Of a file larger than MaxFileBytes (one an older save or another
    // program wrote) the whole lines within its first MaxFileBytes that a
    // save could have written are kept, logged: the line cut by the bound
    // and any longer than MaxSavedEntryBytes are dropped. A file that cannot
    // be read changes nothing: one that is missing or not a regular file
    // (logged). Stale replacement files of it (left by a save that was
    // killed) are removed first.
    void Load(const FilePath& folder, std::string_view fileName);
    // Replaces the file whole with the newest count entries, each cut to
    // MaxSavedEntryBytes and before any line end (ReplaceUserFile: a save cut
    // short keeps the previous file), creating the folder when it is
    // missing. Failures are silent (a FIFO or folder in its place is kept
    // and logged): the history stays in memory, whole.
    void Save(std::int32_t count, const FilePath& folder, std::string_view fileName) const;

private:
    // The lines of a file's first MaxFileBytes that a save could have
    // written, with one log line saying what was dropped.
    static std::vector<std::string> SavableLines(std::string_view head, const FilePath& path);
    bool StartsWithPrefix(std::int32_t n) const;
    const std::string& FromNewest(std::int32_t n) const {
        return m_entries[m_entries.size() - 1 - static_cast<std::size_t>(n)];
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_entries.size()); }

    ConsoleInputLine m_draft;
    std::string m_prefix;
    std::vector<std::string> m_entries;
    std::int32_t m_index = NotBrowsing;
};

}  // namespace mrth
