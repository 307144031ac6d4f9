#include "console/ConsoleHistory.h"

#include <algorithm>

#include "platform/File.h"
#include "platform/UserFiles.h"

namespace mrth {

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
        m_prefix = input.Text();
        input.SwapWith(m_draft);
    }
    std::int32_t next = m_index + 1;
    if (!m_prefix.empty()) {
        while (next < Count() && !StartsWithPrefix(next)) ++next;
    }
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
    std::string contents;
    if (ReadUserFile(FilePath::Combine(folder, std::string(fileName).c_str()), MaxFileBytes,
                     contents) != UserFileRead::Read)
        return;
    m_entries.clear();
    for (std::string_view rest = contents; !rest.empty();)
        m_entries.emplace_back(File::NextLine(rest));
    m_index = NotBrowsing;
}

void ConsoleHistory::Save(std::int32_t count, const FilePath& folder,
                          std::string_view fileName) const {
    if (folder.IsEmpty() || fileName.empty() || count <= 0) return;
    FileError error;
    if (!folder.IsDirectory() && !folder.CreateDirectories(error)) return;
    const std::size_t kept = std::min(static_cast<std::size_t>(count), m_entries.size());
    std::string text;
    for (std::size_t i = m_entries.size() - kept; i < m_entries.size(); ++i) {
        text += m_entries[i];
        text += '\n';
    }
    // Replaced whole: a kill or a full disk during the save keeps the
    // history saved before.
    (void)ReplaceUserFile(FilePath::Combine(folder, std::string(fileName).c_str()), text,
                          LineEnds::AsGiven, error);
}

}  // namespace mrth
