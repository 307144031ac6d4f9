/*
 * Splits and classifies console text byte by byte, with fixed character sets that do not depend on
 * the C locale. Trimming and line splitting return views into the caller's text, which must
 * outlive them, while arguments are copied into strings of their own.
 */
#include "console/ConsoleText.h"

#include "platform/ErrorText.h"
#include "platform/FileError.h"

namespace mrth {

bool IsConsoleBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsConsoleWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimConsoleBlanks(std::string_view text) {
    while (!text.empty() && IsConsoleBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsConsoleBlank(text.back())) text.remove_suffix(1);
    return text;
}

// With a space as separator, say 'a b' c gives "say", "a b" and "c". With only a comma, white
// space before an argument goes but that after it stays: "a , b" gives "a " and "b". A separator
// at the very end adds no empty argument.
std::vector<std::string> SplitArguments(std::string_view text, std::string_view separators) {
    std::vector<std::string> arguments;
    while (!text.empty()) {
        const char first = text.front();
        if (IsConsoleWhiteSpace(first)) {
            text.remove_prefix(1);
            continue;
        }
        if (first == '\'' || first == '"') {
            const std::size_t close = text.find(first, 1);
            if (close == std::string_view::npos) {
                arguments.emplace_back(text);
                break;
            }
            arguments.emplace_back(text.substr(1, close - 1));
            text.remove_prefix(close + 1);
            continue;
        }
        const std::size_t separator = text.find_first_of(separators);
        if (separator == std::string_view::npos) {
            arguments.emplace_back(text);
            break;
        }
        arguments.emplace_back(text.substr(0, separator));
        text.remove_prefix(separator + 1);
    }
    return arguments;
}

std::string FileErrorText(const FileError& error) {
    // A system code of 0 means that there is none, and only then is the errno used.
    if (error.systemCode != 0)
        return FormatWindowsError(static_cast<std::uint32_t>(error.systemCode));
    return FormatCrtError(error.crtError);
}

std::vector<std::string_view> SplitConsoleLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        // CR LF needs no case of its own: the LF after the CR only makes an empty line, which is
        // dropped.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace mrth
