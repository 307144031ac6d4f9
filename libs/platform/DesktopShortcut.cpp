/*
 * Keeps a desktop entry file in step with the program's name and id. Ensure validates both, finds
 * the path and first tries to keep or repair the file there; when that gives no result, it writes
 * a new one. Revise and Contents only work on text, while CheckExisting and Create do the file
 * access around them. Files are handled as lists of lines, so values must not contain line breaks.
 */
#include "platform/DesktopShortcut.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/FileError.h"
#include "platform/FilePath.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsShortcutFiles.h"

namespace mrth {
namespace {

constexpr std::string_view EntryGroup = "[Desktop Entry]";
constexpr std::string_view IdKey = "StartupWMClass";
constexpr std::size_t MaxShortcutBytes = 64 * 1024;
constexpr unsigned ShortcutMode = 0644;

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise be
// negative and count as control characters.
bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// A value written into a key: the format escapes backslashes.
std::string EscapeValue(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The program as the one argument of Exec: quoted, with the characters
// that are special inside quotes escaped, then escaped again as a value.
std::string ExecArgument(std::string_view program) {
    // A backslash in the path ends up as four: the quoting doubles it and EscapeValue doubles each
    // again. A dollar sign ends up with two backslashes before it.
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A single % would start a field code in Exec, so a literal one is doubled.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeValue(quoted);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Also strips the CR that SplitLines leaves on lines ending in CR LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A final "\n" adds no empty last line, while empty lines in between are kept. Together with
// JoinLines, a text lacking its last "\n" gains one.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool IsGroupHeader(std::string_view line) {
    return !line.empty() && line.front() == '[';
}

// The key's value when the line is "key=value" (spaces around '=' ignored).
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
    const std::size_t equals = line.find('=');
    // Only the first '=' separates, so a value may contain more of them.
    if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != key) {
        return std::nullopt;
    }
    return Trim(line.substr(equals + 1));
}

// Sets the id in the entry group of an existing shortcut; nullopt when the
// file is no shortcut or cannot be rewritten (then it is made anew).
std::optional<ShortcutResult> CheckExisting(const std::string& path, std::string_view id) {
    std::string contents;
    // Any outcome but Read, a missing file included, sends Ensure on to Create.
    if (os::ReadSmallFile(path, MaxShortcutBytes, contents) != os::SmallFileRead::Read) {
        return std::nullopt;
    }
    const std::optional<DesktopShortcut::Revision> revision =
        DesktopShortcut::Revise(contents, id);
    if (!revision) return std::nullopt;
    // Returns before any write, so a correct file is left untouched.
    if (revision->result == ShortcutResult::Exists) return ShortcutResult::Exists;
    if (!os::ReplaceFileContents(path, revision->contents, ShortcutMode)) return std::nullopt;
    return ShortcutResult::Corrected;
}

ShortcutResult Create(const std::string& path, std::string_view name, std::string_view id) {
    const std::string program = os::ExecutablePath();
    // The path goes into single lines of the file, so a line break in it would start a new key.
    // Ensure has already checked name and id for this.
    if (program.empty() || HasControlCharacter(program)) return ShortcutResult::CreateFailed;
    FileError error;
    // The applications folder may not exist yet, so it is made before the file is written.
    if (!FilePath(path).GetParent().CreateDirectories(error) ||
        !os::ReplaceFileContents(path, DesktopShortcut::Contents(name, id, program),
                                 ShortcutMode)) {
        return ShortcutResult::CreateFailed;
    }
    return ShortcutResult::Created;
}

}  // namespace

std::string DesktopShortcut::Contents(std::string_view name, std::string_view id,
                                      std::string_view program) {
    // A program directly under the root, such as /app, leaves an empty folder here, which is
    // written as "/".
    const std::string_view folder = program.substr(0, program.rfind('/'));
    return std::string(EntryGroup) + "\n" +
           "Type=Application\n"
           "Name=" +
           EscapeValue(name) + "\n" + "Exec=" + ExecArgument(program) + "\n" +
           "Path=" + EscapeValue(folder.empty() ? "/" : folder) + "\n" + "Terminal=false\n" +
           std::string(IdKey) + "=" + EscapeValue(id) + "\n";
}

std::optional<DesktopShortcut::Revision> DesktopShortcut::Revise(std::string_view contents,
                                                                 std::string_view id) {
    std::vector<std::string> lines = SplitLines(contents);
    // The line count stands for "not found", here and for idLine below.
    std::size_t group = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i]) == EntryGroup) {
            group = i;
            break;
        }
    }
    if (group == lines.size()) return std::nullopt;

    std::size_t idLine = lines.size();
    // Stops at the next group header, because the same key further down belongs to another group.
    for (std::size_t i = group + 1; i < lines.size() && !IsGroupHeader(lines[i]); ++i) {
        const auto value = ValueOf(lines[i], IdKey);
        if (!value) continue;
        if (*value == id) return Revision{ShortcutResult::Exists, std::string(contents)};
        // The first id line decides: it is the one rewritten, and later duplicates in the group
        // stay as they are.
        idLine = i;
        break;
    }
    const std::string corrected = std::string(IdKey) + "=" + EscapeValue(id);
    if (idLine < lines.size()) {
        lines[idLine] = corrected;
    } else {
        // Placed directly under the header, the new line is sure to fall inside the entry group,
        // whatever groups follow.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(group) + 1, corrected);
    }
    return Revision{ShortcutResult::Corrected, JoinLines(lines)};
}

std::string DesktopShortcut::PathFor(std::string_view name) {
    const std::string applications = os::UserApplicationsFolder();
    // Empty tells Ensure that there is nowhere to put the file, which it reports as CreateFailed.
    if (applications.empty()) return {};
    return applications + "/" + std::string(name) + ".desktop";
}

ShortcutResult DesktopShortcut::Ensure(std::string_view name, std::string_view id) {
    // The name becomes a file name and both become lines of the file.
    if (name.empty() || id.empty()) return ShortcutResult::EmptyIdentity;
    // A slash would make the name point into another folder, and a control character could break
    // the file's line structure.
    if (name.find('/') != std::string_view::npos || name == "." || name == ".." ||
        HasControlCharacter(name) || HasControlCharacter(id)) {
        return ShortcutResult::CreateFailed;
    }
    const std::string path = PathFor(name);
    if (path.empty()) return ShortcutResult::CreateFailed;
    // An empty result means absent, unreadable, not a shortcut or not replaceable; in each case
    // Create writes the whole file, dropping whatever was there.
    if (const auto checked = CheckExisting(path, id)) return *checked;
    return Create(path, name, id);
}

}  // namespace mrth
