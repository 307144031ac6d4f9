/*
 * Cuts the configuration text into lines once, in the constructor, then walks them with the single
 * cursor m_next. nextEntry stops in front of a section header and leaves it unread, so a caller
 * must call nextSectionName to get past it. That call also skips whatever entries of the current
 * section are still unread.
 */
#include "web/ConfigTextReader.h"

namespace mrth::tarnwick {

ConfigTextReader::ConfigTextReader(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start) m_lines.emplace_back(text.substr(start, stop - start));
        // Steps over the one break character. In "a\r\nb" the next round starts at the LF, finds
        // stop equal to start and stores nothing.
        start = stop + 1;
    }
}

std::string_view ConfigTextReader::trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool ConfigTextReader::isComment(std::string_view trimmed) {
    return trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '/';
}

bool ConfigTextReader::isSectionHeader(std::string_view trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

ConfigEntry ConfigTextReader::nextEntry() {
    ConfigEntry entry;
    while (m_next < m_lines.size()) {
        const std::string_view trimmed = trim(m_lines[m_next]);
        if (isComment(trimmed)) {
            ++m_next;
            continue;
        }
        if (isSectionHeader(trimmed)) return entry;
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos) {
            entry.key = trimmed;
        } else {
            entry.key = trim(trimmed.substr(0, equals));
            entry.value = trim(trimmed.substr(equals + 1));
        }
        // A zero-based index into lines(), which does not count blank lines of the source text.
        entry.lineNumber = static_cast<std::int64_t>(m_next);
        entry.line = m_lines[m_next];
        ++m_next;
        return entry;
    }
    return entry;
}

std::int64_t ConfigTextReader::findNextSection() const {
    for (std::size_t i = m_next; i < m_lines.size(); ++i) {
        const std::string_view trimmed = trim(m_lines[i]);
        if (!isComment(trimmed) && isSectionHeader(trimmed)) return static_cast<std::int64_t>(i);
    }
    return -1;
}

bool ConfigTextReader::nextSectionName(std::string& name) {
    const std::int64_t header = findNextSection();
    if (header < 0) {
        m_next = m_lines.size();
        return false;
    }
    const std::string_view trimmed = trim(m_lines[static_cast<std::size_t>(header)]);
    // The text between the brackets is not trimmed again: "[ a ]" gives " a ".
    name = trimmed.substr(1, trimmed.size() - 2);
    m_next = static_cast<std::size_t>(header) + 1;
    return true;
}

}  // namespace mrth::tarnwick
