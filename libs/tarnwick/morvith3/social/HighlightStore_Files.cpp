// The highlight files: one block per saved slot ("slot", "{", one indented
// record a line, "}") in "npc.hl", "loc.hl", "obj.hl", "groups.hl",
// "player.hl" and per map square "x_y.thl", "x_y.lhl" and "x_y.ohl".
#include <algorithm>
#include <cstdio>

#include "core/LogManager.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/ReplacementFile.h"
#include "platform/UserFiles.h"
#include "tarnwick/morvith3/social/HighlightRecordReader.h"
#include "tarnwick/morvith3/social/HighlightStore.h"

namespace mrth::tarnwick {
namespace {

// The one table that ties a kind to its file name. save(), writeKindFile(), isOwnFileName() and
// readFile() all search it, so a kind added here also needs a case for its records in
// writeKindFile() and in readFile()'s handler. Changing a stem makes files already in the folder
// go unread.
struct KindFile {
    HighlightKind kind;
    const char* stem;
};
// In the order they are written.
constexpr KindFile KindFiles[] = {
    {HighlightKind::Npc, "npc"},       {HighlightKind::Loc, "loc"},
    {HighlightKind::Obj, "obj"},       {HighlightKind::Group, "groups"},
    {HighlightKind::Player, "player"},
};
constexpr const char* KindFileExtension = ".hl";

struct SquareFile {
    HighlightKind kind;
    const char* extension;
};
// Both save() and the readers go by this table. No extension here equals ".hl": comparisons take
// the whole extension from its dot, so ".thl" is never mistaken for a kind's file.
constexpr SquareFile SquareFiles[] = {
    {HighlightKind::Tile, ".thl"},
    {HighlightKind::LocAt, ".lhl"},
    {HighlightKind::ObjAt, ".ohl"},
};

// A decimal number of digits only, without overflow past limit.
bool parseDecimal(std::string_view text, std::int64_t limit, std::int32_t& value) {
    if (text.empty()) return false;
    std::int64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // No overflow: result is at most limit before this step, and even 0x7FFFFFFF times 10 plus
        // 9 fits 64 bits. Signs are refused, leading zeros are accepted, and value is left
        // untouched on failure.
        result = result * 10 + (c - '0');
        if (result > limit) return false;
    }
    value = static_cast<std::int32_t>(result);
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A record text that would not read back as one line is not written: it
// would end its block early and lose the records after it.
bool fitsOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// The four blanks are for the reader of the file only; readBlocks() trims them off again.
void appendRecordLine(std::string& out, std::string_view text) {
    out += "    ";
    out += text;
    out += '\n';
}

// Writes the position inside the map square only, since the file name holds the square. World x
// 3222, y 3218 on plane 0 becomes "0,22,18" in square 50_50, because 50 x 64 = 3200. A null id
// marks a tile record, which has no fourth field. HighlightRecordReader::nextCoord() is the
// inverse.
void appendCoordRecord(std::string& out, std::int32_t coord, const std::int32_t* id) {
    char line[64];
    const std::int32_t plane = HighlightStore::coordPlane(coord);
    const std::int32_t x = HighlightStore::coordX(coord) & 63;
    const std::int32_t y = HighlightStore::coordY(coord) & 63;
    if (id != nullptr) {
        std::snprintf(line, sizeof line, "%d,%d,%d,%d", plane, x, y, *id);
    } else {
        std::snprintf(line, sizeof line, "%d,%d,%d", plane, x, y);
    }
    appendRecordLine(out, line);
}

// The two overloads let writeKindFile() run one loop over maps that hold bare masks (players) and
// maps that hold whole entries.
std::uint32_t maskOf(std::uint32_t mask) {
    return mask;
}
std::uint32_t maskOf(const HighlightEntry& entry) {
    return entry.mask;
}

std::string squareFileName(std::int32_t squareX, std::int32_t squareY, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "%d_%d%s", squareX, squareY, extension);
    return name;
}

}  // namespace

// --- Records ---

std::int32_t HighlightRecordReader::nextInt() {
    // A position equal to the size is still a field, the empty one after a trailing comma; only
    // beyond it is the text used up. Empty, non-numeric and missing fields all answer -1, and the
    // position moves on past a bad field, so "1,,3" reads as 1, -1, 3.
    if (m_position > m_text.size()) return -1;
    const std::size_t comma = m_text.find(',', m_position);
    const std::size_t end = comma == std::string_view::npos ? m_text.size() : comma;
    const std::string_view field = m_text.substr(m_position, end - m_position);
    // Past the end: every further field is empty.
    m_position = end + 1;
    std::int32_t value = -1;
    if (!parseDecimal(field, 0x7FFFFFFF, value)) return -1;
    return value;
}

std::int32_t HighlightRecordReader::nextCoord(std::int32_t squareX, std::int32_t squareY) {
    // All three fields are taken before any is checked, which leaves the reader at the id that
    // follows in location and item records.
    const std::int32_t plane = nextInt();
    const std::int32_t x = nextInt();
    const std::int32_t y = nextInt();
    if (plane < 0 || plane > 3 || x < 0 || x >= HighlightStore::SquareTiles || y < 0 ||
        y >= HighlightStore::SquareTiles || squareX < 0 ||
        squareX >= HighlightStore::SquareColumns || squareY < 0 ||
        squareY >= HighlightStore::SquareRows)
        return -1;
    // Within these ranges the packed value is never negative, so -1 is free to mean a bad record.
    // Square 50, 50 with "0,22,18" gives x 3222, y 3218.
    return HighlightStore::packCoord(plane, squareX * HighlightStore::SquareTiles + x,
                                     squareY * HighlightStore::SquareTiles + y);
}

bool HighlightStore::parseSquareName(std::string_view stem, std::int32_t& squareX,
                                     std::int32_t& squareY) {
    const std::size_t split = stem.find('_');
    if (split == std::string_view::npos) return false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The split is at the first underscore, so a second one lands in the y part and fails as a
    // non-digit. "3_50" gives 3 and 50; "100_5" is refused, as x ends at 99. The results are
    // handed out only once both halves have parsed.
    if (!parseDecimal(stem.substr(0, split), SquareColumns - 1, x) ||
        !parseDecimal(stem.substr(split + 1), SquareRows - 1, y))
        return false;
    squareX = x;
    squareY = y;
    return true;
}

// --- Writing ---

bool HighlightStore::writeBlocks(
    const FilePath& path, std::size_t keyCount, HighlightKind kind,
    const std::function<void(std::string&, std::int32_t)>& writeRecords) const {
    FileError error;
    // With no keys left the file must go, or the next load would bring the removed keys back. A
    // file that is already absent counts as written.
    if (keyCount == 0) return !path.Exists() || path.DeleteFile(error);
    std::string text;
    for (std::int32_t slot = 0; slot < HighlightSlotCount; ++slot) {
        // The flag is read at the time of writing: a slot whose style has lost it drops out of the
        // file here, though its keys stay in the store. If keys exist but no slot is saved, text
        // stays empty and an empty file replaces the old one.
        if (!isSaved(kind, slot)) continue;
        text += std::to_string(slot);
        text += "\n{\n";
        writeRecords(text, slot);
        text += "}\n";
    }
    // Written whole beside the old file and renamed over it: a full disk
    // keeps the old one.
    const std::unique_ptr<ReplacementFile> file = ReplacementFile::Create(path, error);
    if (!file) return false;
    // A short write must return before Commit(), which is what puts the new contents in place of
    // the old. The caller then sees false and keeps the change pending.
    if (!text.empty() &&
        file->Content().Write(text.data(), text.size()) != static_cast<std::int64_t>(text.size()))
        return false;
    return file->Commit(error);
}

bool HighlightStore::writeSquareFile(HighlightKind kind, const Square& square) {
    const char* extension = "";
    for (const SquareFile& file : SquareFiles)
        if (file.kind == kind) extension = file.extension;
    const FilePath path =
        FilePath::Combine(m_folder, squareFileName(square.x, square.y, extension).c_str());
    // Null when the square has no map. The key count passed below is then 0 and writeBlocks()
    // returns before calling the lambda, which is why the lambda may dereference map unchecked.
    const MaskMap* map = coordMaps(kind).square(square.x, square.y);
    return writeBlocks(
        path, map != nullptr ? map->size() : 0, kind, [&](std::string& out, std::int32_t slot) {
            for (const auto& [key, mask] : *map) {
                // A key is written once for each saved slot in its mask: mask 0b101 puts the same
                // record in the blocks of slots 0 and 2.
                if ((mask & slotBit(slot)) == 0) continue;
                const std::int32_t id = keyId(key);
                appendCoordRecord(out, keyCoord(key), kind == HighlightKind::Tile ? nullptr : &id);
            }
        });
}

bool HighlightStore::writeKindFile(HighlightKind kind) {
    const char* stem = "";
    for (const KindFile& file : KindFiles)
        if (file.kind == kind) stem = file.stem;
    const FilePath path =
        FilePath::Combine(m_folder, (std::string(stem) + KindFileExtension).c_str());
    // The count given is that of all keys of the kind, whether or not their slots are saved; it
    // only decides between deleting and writing the file. textOf turns a key into its record text.
    const auto writeMasks = [&](const auto& map, const auto& textOf) {
        return writeBlocks(path, map.size(), kind, [&](std::string& out, std::int32_t slot) {
            for (const auto& [key, value] : map) {
                if ((maskOf(value) & slotBit(slot)) == 0) continue;
                const std::string text = textOf(key);
                if (fitsOneLine(text)) appendRecordLine(out, text);
            }
        });
    };
    const auto idText = [](std::int32_t id) { return std::to_string(id); };
    switch (kind) {
        case HighlightKind::Group:
            return writeMasks(m_groups, [](const HighlightGroup& group) { return group.format(); });
        case HighlightKind::Player:
            return writeMasks(m_players, [](const std::string& name) { return name; });
        // NPC types, locations and items share the entry map type with an integer key, so the
        // record is just the id.
        default:
            return writeMasks(entries(kind), idText);
    }
}

void HighlightStore::save() {
    if (m_folder.IsEmpty()) return;
    FileError error;
    // Without the folder nothing is written: the changes stay counted.
    if (!m_folder.IsDirectory() && !m_folder.CreateDirectories(error)) return;
    for (const SquareFile& file : SquareFiles) {
        const std::size_t kind = static_cast<std::size_t>(kindIndex(file.kind));
        // The lists of changed squares have three places, for the coordinate kinds only, while the
        // counters have one for every kind; hence the two different indices.
        std::vector<Square>& listed =
            m_changedSquares[static_cast<std::size_t>(deferredIndex(file.kind))];
        // The counter is the gate: squares listed without a counted change are not written.
        if (m_changeCounts[kind] <= 0) continue;
        std::vector<Square> failed;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const Square square = listed[i];
            // A square listed twice is written once.
            if (std::find(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(i),
                          square) != listed.begin() + static_cast<std::ptrdiff_t>(i))
                continue;
            // Each write puts out the square's whole current map, so one write covers every change
            // made to it.
            if (!writeSquareFile(file.kind, square)) failed.push_back(square);
        }
        // Only the failures stay listed, and the count is cleared only when there are none. With
        // A, B, A listed and B failing, A is written once, B remains, and the next save() tries B
        // alone.
        listed = std::move(failed);
        if (listed.empty()) m_changeCounts[kind] = 0;
    }
    for (const KindFile& file : KindFiles) {
        const std::size_t kind = static_cast<std::size_t>(kindIndex(file.kind));
        // The order of the two conditions matters: an unchanged kind is not written at all, and
        // the count falls to 0 only after its file was written.
        if (m_changeCounts[kind] > 0 && writeKindFile(file.kind)) m_changeCounts[kind] = 0;
    }
}

// --- Reading ---

bool HighlightStore::readBlocks(const FilePath& path, const RecordHandler& handler,
                                ReadBudget& budget) {
    // Checked before the file is opened, so a file met after the account's limits ran out costs
    // nothing and is only counted for loadAll()'s log line.
    if (budget.bytes == 0 || budget.records == 0) {
        ++budget.filesLeftOut;
        return false;
    }
    const std::uint64_t maxBytes = std::min(HighlightFileLimits::MaxFileBytes, budget.bytes);
    std::string contents;
    const UserFileRead read = ReadUserFile(path, maxBytes, contents, UserFileOversize::KeepFirst);
    if (read != UserFileRead::Read && read != UserFileRead::KeptFirst) return false;
    // Charged before the cut line is dropped below, so the dropped bytes count against the account
    // too.
    budget.bytes -= contents.size();
    if (read == UserFileRead::KeptFirst) {
        // The last line was cut where the limit fell: it is no record.
        const std::size_t end = contents.find_last_of("\r\n");
        // Keeps everything up to and including the last line end: "3\n{\n    12\n    45" loses
        // "45", which might have been the start of "4567". With no line end at all nothing is
        // left.
        contents.resize(end == std::string::npos ? 0 : end + 1);
    }
    const std::uint32_t maxRecords = std::min(HighlightFileLimits::MaxFileRecords, budget.records);
    std::uint32_t handed = 0;
    std::uint64_t leftOut = 0;
    // The states follow one block: slot number, opening brace, then records until the closing
    // brace leads back to Header.
    enum class State { Header, Open, Records };
    State state = State::Header;
    std::int32_t slot = 0;
    bool whole = read == UserFileRead::Read;
    for (std::string_view rest = contents; !rest.empty();) {
        const std::string_view text = trimBlanks(File::NextLine(rest));
        bool malformed = false;
        switch (state) {
            case State::Header:
                // Slots above 31 fail here, and so does a blank line between blocks. Reading stops
                // at the first fault because the slot of the lines after it would be unknown;
                // records already handed over stay in the store.
                malformed = !parseDecimal(text, HighlightSlotCount - 1, slot);
                state = State::Open;
                break;
            case State::Open:
                malformed = text != "{";
                state = State::Records;
                break;
            case State::Records:
                if (text == "}") {
                    state = State::Header;
                } else if (!text.empty() && handed < maxRecords) {
                    // The record is a view into contents, valid only during the call, so a handler
                    // must copy what it keeps. Records the handler rejects still count towards the
                    // limits.
                    handler(text, slot);
                    ++handed;
                } else if (!text.empty()) {
                    // Past the limit the loop goes on, still following the braces, to count what
                    // is left out. With 1000 records left in the budget, a file of 1200 hands over
                    // 1000 and reports 200.
                    ++leftOut;  // counted for the log line only
                }
                break;
        }
        if (malformed) {
            whole = false;
            break;
        }
    }
    // Cannot wrap, as handed is at most maxRecords, which is at most budget.records. It also runs
    // after a malformed line, so the records taken up to there are charged.
    budget.records -= handed;
    if (leftOut > 0) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "%s: only its first %u records are read (%llu more left out)",
                                   path.CStr(), maxRecords,
                                   static_cast<unsigned long long>(leftOut));
        whole = false;
    }
    return whole;
}

bool HighlightStore::isOwnFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = name.substr(dot);
    // A ".hl" name is decided by the table alone and never falls through to the square names.
    // loadAll() also passes this method to RemoveStale() to tell which files are the store's.
    if (extension == KindFileExtension) {
        return std::any_of(std::begin(KindFiles), std::end(KindFiles),
                           [&](const KindFile& file) { return stem == file.stem; });
    }
    std::int32_t squareX = 0;
    std::int32_t squareY = 0;
    return std::any_of(std::begin(SquareFiles), std::end(SquareFiles),
                       [&](const SquareFile& file) { return extension == file.extension; }) &&
           parseSquareName(stem, squareX, squareY);
}

void HighlightStore::readFile(const FilePath& path, std::string_view name, ReadBudget& budget) {
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    if (extension == KindFileExtension) {
        const auto found = std::find_if(std::begin(KindFiles), std::end(KindFiles),
                                        [&](const KindFile& file) { return stem == file.stem; });
        // Unknown names return before readBlocks(), so foreign files in the folder use up none of
        // the account's budget.
        if (found == std::end(KindFiles)) return;
        const HighlightKind kind = found->kind;
        const auto handler = [this, kind](std::string_view record, std::int32_t slot) {
            switch (kind) {
                case HighlightKind::Group: {
                    const HighlightGroup group = HighlightGroup::parse(record);
                    // A record that parses to an empty group is skipped, but the rest of its block
                    // is still read.
                    if (!group.isEmpty()) setGroupHighlight(group, slot, true);
                    return;
                }
                case HighlightKind::Player:
                    setPlayerHighlight(record, slot, true);
                    return;
                default: {
                    HighlightRecordReader reader(record);
                    // Only the first field is used. An id that is no number reads as -1 and skips
                    // this record alone.
                    const std::int32_t id = reader.nextInt();
                    if (id < 0) return;
                    if (kind == HighlightKind::Npc) setNpcHighlight(id, slot, true);
                    if (kind == HighlightKind::Loc) setLocHighlight(id, slot, true);
                    if (kind == HighlightKind::Obj) setObjHighlight(id, slot, true);
                    return;
                }
            }
        };
        (void)readBlocks(path, handler, budget);
        return;
    }
    const auto found =
        std::find_if(std::begin(SquareFiles), std::end(SquareFiles),
                     [&](const SquareFile& file) { return extension == file.extension; });
    std::int32_t squareX = 0;
    std::int32_t squareY = 0;
    if (found == std::end(SquareFiles) || !parseSquareName(stem, squareX, squareY)) return;
    const HighlightKind kind = found->kind;
    // The square numbers are captured by copy; every record of the file is placed in the square
    // that its name gives, x at most 99 x 64 + 63 = 6399 and so below InstanceAreaX.
    const auto handler = [=, this](std::string_view record, std::int32_t slot) {
        HighlightRecordReader reader(record);
        const std::int32_t coord = reader.nextCoord(squareX, squareY);
        if (coord == -1) return;
        if (kind == HighlightKind::Tile) {
            addTileHighlight(coord, slot, true);
            return;
        }
        // The id as read, -1 included.
        const std::int32_t id = reader.nextInt();
        if (kind == HighlightKind::LocAt) addLocAtHighlight(id, coord, slot, true);
        if (kind == HighlightKind::ObjAt) addObjAtHighlight(id, coord, slot, true);
    };
    (void)readBlocks(path, handler, budget);
}

void HighlightStore::loadAll() {
    if (m_folder.IsEmpty() || !m_folder.IsDirectory() || m_folder.IsEmptyDirectory()) return;
    // Must run before the listing, so that files removed here are not among those listed.
    static_cast<void>(ReplacementFile::RemoveStale(m_folder, isOwnFileName));
    struct Listed {
        bool square = false;
        std::string name;
        FilePath path;
    };
    std::vector<Listed> listed;
    // Nothing is emptied first: what the files hold is added to the keys already in the store.
    for (FilePath& entry : m_folder.ListDirectory()) {
        const std::string_view path = entry.View();
        const std::size_t slash = path.find_last_of("/\\:");
        // This must be a copy: path looks into entry, which is moved from below.
        std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
        // Anything not ending in ".hl" sorts with the squares, unknown files included; readFile()
        // ignores those.
        const bool square = !std::string_view(name).ends_with(KindFileExtension);
        listed.push_back({square, std::move(name), std::move(entry)});
    }
    // A fixed order, so that the same files keep the same records when a
    // limit is reached: the kinds' files, then the squares by name.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        // Names compare as text, not as numbers: "10_5.thl" comes before "3_50.thl". The kinds'
        // files also go by name, not in the order of KindFiles.
        return a.square != b.square ? !a.square : a.name < b.name;
    });
    // One budget for the whole folder: each file lowers it, so the early files in the order above
    // have first claim.
    ReadBudget budget;
    for (const Listed& entry : listed) readFile(entry.path, entry.name, budget);
    if (budget.filesLeftOut > 0) {
        LogManager::Instance().Log(
            0, 3, __FILE__, __LINE__,
            "%s: an account's highlights are read up to %u records of %llu bytes: %u more files "
            "are left out",
            m_folder.CStr(), HighlightFileLimits::MaxAccountRecords,
            static_cast<unsigned long long>(HighlightFileLimits::MaxAccountBytes),
            budget.filesLeftOut);
    }
}

}  // namespace mrth::tarnwick
