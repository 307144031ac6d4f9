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
#include "platform/FilePath.h"

namespace mrth {

class ConsoleHistory {
public:
    static constexpr std::int32_t NotBrowsing = -1;
    // The client keeps 20 lines; a larger file is no history of ours.
    static constexpr std::uint64_t MaxFileBytes = 1024 * 1024;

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
    // A file that cannot be read changes nothing: one that is missing, not
    // a regular file or larger than MaxFileBytes (the last two logged).
    void Load(const FilePath& folder, std::string_view fileName);
    // Replaces the file whole with the newest count entries (ReplaceUserFile:
    // a save cut short keeps the previous file), creating the folder when it
    // is missing. Failures are silent (a FIFO or folder in its place is kept
    // and logged): the history stays in memory.
    void Save(std::int32_t count, const FilePath& folder, std::string_view fileName) const;

private:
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
