#pragma once
// The line reader of the web configuration document. The text is cut into
// lines at every CR and LF (runs of them make no empty lines); each line is
// looked at trimmed of spaces and tabs. Empty lines and lines starting with
// '#' or '/' are comments; "[name]" lines are section headers; every other
// line is an entry "key = value" (no '=': the whole line is the key).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::tarnwick {

struct ConfigEntry {
    std::string key;
    std::string value;
    std::int64_t lineNumber = -1;  // -1: no entry (a section header or the end was reached)
    std::string line;              // the raw line
};

class ConfigTextReader {
public:
    explicit ConfigTextReader(std::string_view text);

    // The next entry of the current section, skipping comments. At a section
    // header (left unread) or at the end: an entry with line number -1.
    ConfigEntry nextEntry();
    // Index of the next header line from the next unread line on; -1 when
    // there is none.
    std::int64_t findNextSection() const;
    // Consumes the next header and gives its name without the brackets;
    // false (everything consumed) when no header is left.
    bool nextSectionName(std::string& name);

    const std::vector<std::string>& lines() const { return m_lines; }

    // Helpers the parser shares.
    static std::string_view trim(std::string_view text);
    static bool isComment(std::string_view trimmed);
    static bool isSectionHeader(std::string_view trimmed);

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
};

}  // namespace mrth::tarnwick
