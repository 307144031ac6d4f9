#pragma once
// The console's text rules: trimming, argument splitting and the splitting
// of scripts and pasted text into lines. Texts are code page 1252 bytes.

#include <string>
#include <string_view>
#include <vector>

namespace mrth {

struct FileError;

// Space or tab: what lines and queue entries are trimmed of.
bool IsConsoleBlank(char c);
// Space, tab, CR, LF, vertical tab or form feed.
bool IsConsoleWhiteSpace(char c);

// The text without its leading and trailing spaces and tabs.
std::string_view TrimConsoleBlanks(std::string_view text);

// The arguments of a command's remainder: white space before an argument is
// skipped; an argument in ' or " quotes runs to the same quote (without a
// closing one the rest, opening quote included, is the last argument);
// otherwise it runs to the first of the separator characters, which is
// dropped with it (so two separators in a row give an empty argument).
std::vector<std::string> SplitArguments(std::string_view text, std::string_view separators);

// The text of a file operation's error: the system code's, else the C
// library's text of the errno.
std::string FileErrorText(const FileError& error);

// The lines between CR and LF characters, empty ones dropped.
std::vector<std::string_view> SplitConsoleLines(std::string_view text);

}  // namespace mrth
