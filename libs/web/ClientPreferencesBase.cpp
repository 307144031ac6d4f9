/*
 * Keeps a preference set in a text file with one "key value" line per item. open() fills the items
 * from the current file, else from the older combined one, else writes the defaults. From then on
 * markChanged only sets a flag, and update() turns it into one whole-file save. Reading and saving
 * share the same line splitter, which lets a restricted set tell its own line from those it must
 * carry over.
 */
#include "web/ClientPreferencesBase.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileLocations.h"
#include "platform/ReplacementFile.h"
#include "web/Preference.h"
#include "web/PreferencesFile.h"

namespace mrth::tarnwick {

namespace {

// Both views point into the line that was split, so they must not outlive it.
struct KeyValue {
    std::string_view key;
    std::string_view value;  // from the first character after the separator that is not blank
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The key ends at the first space or tab; false when there is no separator
// or nothing but blanks after it.
bool SplitLine(std::string_view line, KeyValue& out) {
    // Only the first run of blanks separates: "ScreenshotPath  C:\My Pics" gives the key
    // "ScreenshotPath" and the value "C:\My Pics". Blanks at the end stay in the value, and a line
    // that starts with a blank gets an empty key.
    std::size_t separator = 0;
    while (separator < line.size() && !IsBlank(line[separator])) ++separator;
    if (separator == line.size()) return false;
    std::size_t start = separator + 1;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size()) return false;
    out.key = line.substr(0, separator);
    out.value = line.substr(start);
    return true;
}

// A value opened by a quote runs to the next quote of either kind, or to
// the end of the line.
std::string_view Unquote(std::string_view value) {
    // Whatever follows the closing quote is dropped: "a b" c in double quotes gives a b. A quote
    // further in matters only after an opening one, so it's stays whole while "it's" gives it.
    if (value.empty() || (value[0] != '\'' && value[0] != '"')) return value;
    const std::string_view inner = value.substr(1);
    const std::size_t close = inner.find_first_of("'\"");
    return close == std::string_view::npos ? inner : inner.substr(0, close);
}

// Every line piece of the file from its start, as File::ReadLine cuts them.
void ForEachLine(File& file, const std::function<void(const std::string&)>& callback) {
    // The size is taken once, so lines added to the file during the loop may be left out. A failed
    // size or seek gives no lines and no error.
    std::uint64_t length = 0;
    if (!file.Size(length) || !file.Seek(0)) return;
    for (std::int64_t position = file.Position();
         position >= 0 && static_cast<std::uint64_t>(position) < length;) {
        const std::string line = file.ReadLine();
        const std::int64_t next = file.Position();
        // A read error returns nothing and leaves the position: stop rather than loop.
        if (next <= position) return;
        position = next;
        callback(line);
    }
}

}  // namespace

ClientPreferencesBase::ClientPreferencesBase(Access access, std::string variantWord, FilePath path)
    : m_path(std::move(path)),
      m_variantWord(std::move(variantWord)),
      m_restricted(access == Access::Restricted) {}

FilePath ClientPreferencesBase::defaultPath() {
    return FilePath::Combine(GetProductDataFolder(),
                             PreferencesFile::fileName(PreferencesFile::ClientSuffix).c_str());
}

void ClientPreferencesBase::open() {
    static_cast<void>(ReplacementFile::RemoveStaleOf(m_path));
    if (auto file = PreferencesFile::openForRead(m_path, PreferencesFile::ClientSuffix,
                                                 m_variantWord.c_str(),
                                                 PreferencesFile::MaxSmallFileBytes)) {
        load(*file);
        return;
    }
    // Only the older name: the current file did not open just now.
    auto older =
        PreferencesFile::openForRead(FilePath(), PreferencesFile::CombinedSuffix,
                                     m_variantWord.c_str(), PreferencesFile::MaxSmallFileBytes);
    if (!older) {
        static_cast<void>(save());
        return;
    }
    // A short read counts as a failure, so a partly read file is not imported.
    std::uint64_t length = 0;
    std::vector<std::uint8_t> bytes;
    bool read = older->Size(length) && older->Seek(0);
    if (read) {
        bytes.resize(static_cast<std::size_t>(length));
        read = older->Read(bytes.data(), length) == static_cast<std::int64_t>(length);
    }
    // A successful import is not saved here: m_changed starts out true, so the next update()
    // writes the current file. A restricted set also gets true and leaves the file unwritten at
    // this point.
    if (!read || !importLegacy(bytes)) static_cast<void>(save());
}

void ClientPreferencesBase::update() {
    // Runs first so that values it applies are part of the save below.
    PreferenceSet::update();
    if (!m_changed) return;
    static_cast<void>(save());
    m_changed = false;
}

void ClientPreferencesBase::markChanged(Preference& /*item*/) {
    m_changed = true;
}

void ClientPreferencesBase::load(File& file) {
    ForEachLine(file, [this](const std::string& line) {
        KeyValue pair;
        if (!SplitLine(line, pair)) return;
        if (m_restricted && !ownsKey(pair.key)) return;
        const std::string_view value = Unquote(pair.value);
        if (value.empty()) return;
        // Lines are applied in file order, so of two accepted lines with the same key the later
        // one wins.
        if (Preference* item = findByName(pair.key)) static_cast<void>(item->parse(value));
    });
}

bool ClientPreferencesBase::save() {
    std::vector<std::string> kept;
    // The lines to carry over are collected before the replacement is committed, since that puts a
    // new file in place of the one they come from. A line without a key and value is not carried
    // over.
    if (m_restricted) {
        if (auto file = PreferencesFile::openForRead(m_path, PreferencesFile::ClientSuffix,
                                                     m_variantWord.c_str(),
                                                     PreferencesFile::MaxSmallFileBytes)) {
            ForEachLine(*file, [this, &kept](const std::string& line) {
                KeyValue pair;
                if (SplitLine(line, pair) && !ownsKey(pair.key)) kept.push_back(line);
            });
        }
    }

    FileError error;
    auto replacement = PreferencesFile::openForWrite(m_path, error);
    if (!replacement) return false;

    std::string text;
    text.reserve(1024);
    forEach([this, &text](Preference& item) {
        if (m_restricted && !ownsKey(item.name())) return;
        text += item.name();
        text += ' ';
        text += item.format();
        text += "\r\n";
    });
    for (const std::string& line : kept) {
        text += line;
        text += "\r\n";
    }
    // Leaving before Commit keeps the previous file in place, so a partial write does not replace
    // it.
    if (replacement->Content().Write(text.data(), text.size()) !=
        static_cast<std::int64_t>(text.size())) {
        return false;
    }
    return replacement->Commit(error);
}

}  // namespace mrth::tarnwick
