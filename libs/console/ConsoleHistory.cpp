/*
 * Keeps entered lines oldest first and lets the input line step through them by an index counted
 * back from the newest. The first step back parks the typed text in m_draft and also makes it the
 * prefix that entries must start with until browsing ends. Stepping forward past the newest match
 * swaps the draft back in. Load and Save carry the entries through a file with one line per entry,
 * in the same order.
 */
#include "console/ConsoleHistory.h"

#include <algorithm>

#include "core/LogManager.h"
#include "platform/File.h"
#include "platform/ReplacementFile.h"
#include "platform/UserFiles.h"

namespace mrth {

// A repeated line moves to the newest end instead of appearing twice: adding "a" to "a", "b"
// leaves "b", "a".
void ConsoleHistory::Add(const std::string& line) {
    const auto found = std::find(m_entries.begin(), m_entries.end(), line);
    if (found != m_entries.end()) m_entries.erase(found);
    m_entries.push_back(line);
    m_index = NotBrowsing;
}

void ConsoleHistory::Recall(std::int32_t n, ConsoleInputLine& input) {
    m_index = n;
    input.Clear();
    input.SetText(FromNewest(n));
    input.End();
}

bool ConsoleHistory::StartsWithPrefix(std::int32_t n) const {
    return std::string_view(FromNewest(n)).starts_with(m_prefix);
}

void ConsoleHistory::Older(ConsoleInputLine& input) {
    const bool starting = m_index == NotBrowsing;
    if (starting) {
        // Copied before the swap, which takes the typed text out of the input.
        m_prefix = input.Text();
        input.SwapWith(m_draft);
    }
    std::int32_t next = m_index + 1;
    if (!m_prefix.empty()) {
        while (next < Count() && !StartsWithPrefix(next)) ++next;
    }
    // With no older match m_index stays put, so the entry already shown remains.
    if (next < Count()) {
        Recall(next, input);
    } else if (starting) {
        // Nothing to show: the typed line comes back as it was.
        input.SwapWith(m_draft);
    }
}

void ConsoleHistory::Newer(ConsoleInputLine& input) {
    if (m_index == NotBrowsing) return;
    std::int32_t next = m_index - 1;
    if (!m_prefix.empty()) {
        while (next >= 0 && !StartsWithPrefix(next)) --next;
    }
    if (next >= 0) {
        Recall(next, input);
        return;
    }
    m_index = NotBrowsing;
    input.SwapWith(m_draft);
}

void ConsoleHistory::Load(const FilePath& folder, std::string_view fileName) {
    if (folder.IsEmpty() || fileName.empty()) return;
    const FilePath path = FilePath::Combine(folder, std::string(fileName).c_str());
    static_cast<void>(ReplacementFile::RemoveStaleOf(path));
    std::string contents;
    const UserFileRead read =
        ReadUserFile(path, MaxFileBytes, contents, UserFileOversize::KeepFirst);
    if (read == UserFileRead::KeptFirst) {
        m_entries = SavableLines(contents, path);
        m_index = NotBrowsing;
        return;
    }
    // Any other result leaves the entries already in memory as they are.
    if (read != UserFileRead::Read) return;
    m_entries.clear();
    for (std::string_view rest = contents; !rest.empty();)
        m_entries.emplace_back(File::NextLine(rest));
    m_index = NotBrowsing;
}

std::vector<std::string> ConsoleHistory::SavableLines(std::string_view head, const FilePath& path) {
    std::vector<std::string> lines;
    std::size_t dropped = 0;
    // The bytes after the last line end belong to the line the bound cut.
    const std::size_t end = head.find_last_of("\r\n");
    std::string_view rest =
        end == std::string_view::npos ? std::string_view() : head.substr(0, end + 1);
    // The cut line counts as one dropped; a head with no line end at all keeps nothing.
    if (rest.size() < head.size()) ++dropped;
    while (!rest.empty()) {
        // What remains always finishes with a line end, so this search succeeds and rest[lineEnd]
        // stays in range.
        const std::size_t lineEnd = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, lineEnd);
        std::size_t next = lineEnd + 1;
        // A CR LF pair is one line end; without this step it would add an empty entry.
        if (rest[lineEnd] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
        rest.remove_prefix(next);
        if (line.size() > MaxSavedEntryBytes) {
            ++dropped;
            continue;
        }
        lines.emplace_back(line);
    }
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "%s: %zu lines kept, %zu longer than %zu bytes dropped", path.CStr(),
                               lines.size(), dropped, MaxSavedEntryBytes);
    return lines;
}

void ConsoleHistory::Save(std::int32_t count, const FilePath& folder,
                          std::string_view fileName) const {
    if (folder.IsEmpty() || fileName.empty() || count <= 0) return;
    FileError error;
    if (!folder.IsDirectory() && !folder.CreateDirectories(error)) return;
    const std::size_t kept = std::min(static_cast<std::size_t>(count), m_entries.size());
    std::string text;
    // With 10 entries and a count of 3, indices 7 to 9 are written, oldest first as Load expects.
    for (std::size_t i = m_entries.size() - kept; i < m_entries.size(); ++i) {
        // Only what the load gives back as this one entry.
        const std::string_view entry = m_entries[i];
        // Without a line end the search gives npos, so the length bound decides; "a\nb" is saved
        // as "a".
        text += entry.substr(0, std::min(entry.find_first_of("\r\n"), MaxSavedEntryBytes));
        text += '\n';
    }
    // Replaced whole: a kill or a full disk during the save keeps the
    // history saved before.
    (void)ReplaceUserFile(FilePath::Combine(folder, std::string(fileName).c_str()), text,
                          LineEnds::AsGiven, error);
}

}  // namespace mrth
