// The stand-in's stats and achievements and the file that keeps them.

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/os/OsFiles.h"
#include "platform/os/OsSteamStandIn.h"

namespace mrth::os {

namespace {

constexpr std::string_view StatKind = "stat";
constexpr std::string_view AchievementKind = "achievement";

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > SteamStandIn::MaxNameBytes) return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

bool IsValidName(const char* name) {
    return name != nullptr &&
           IsValidName(std::string_view(name, strnlen(name, SteamStandIn::MaxNameBytes + 1)));
}

bool ParseInt32(std::string_view text, std::int32_t& value) {
    if (text.empty()) return false;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Splits "a b c" into exactly three fields separated by single spaces.
bool SplitFields(std::string_view line, std::string_view fields[3]) {
    for (int i = 0; i < 2; ++i) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return false;
        fields[i] = line.substr(0, space);
        line.remove_prefix(space + 1);
    }
    if (line.find(' ') != std::string_view::npos) return false;
    fields[2] = line;
    return true;
}

// 0 or errno. Creates the missing folders above path, private to the user.
int MakeParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        FileStatus status;
        if (StatPath(folder.c_str(), FollowLinks::Yes, status) == 0 && status.isDirectory) continue;
        const int error = MakeDirectory(folder.c_str(), PrivateFolderMode);
        if (error != 0 && error != EEXIST) return error;
    }
    return 0;
}

// 0 and the whole file, or errno (ENOENT for nothing there, a link to
// nothing or a link loop, EFBIG above the limit, NotRegularFileError for a
// FIFO or anything else that is not a regular file).
int ReadWholeFile(const std::string& path, std::string& contents) {
    const RegularFileResult read = ReadRegularFile(path.c_str(), SteamStandIn::MaxStatsFileBytes,
                                                   Oversize::Refuse, contents);
    switch (read.outcome) {
        case RegularFileRead::Read:
            return 0;
        case RegularFileRead::NotRegular:
            return NotRegularFileError;
        case RegularFileRead::TooLarge:
            return EFBIG;
        case RegularFileRead::Missing:
            return ENOENT;
        case RegularFileRead::Failed:
            break;
    }
    return read.error != 0 ? read.error : EIO;
}

// Writes a new file beside path and renames it over path, so a reader sees
// the old contents or the new ones, never a part.
int ReplaceFile(const std::string& path, const std::string& contents) {
    if (const int error = MakeParentFolders(path); error != 0) return error;
    std::string temporary = path + ".XXXXXX";
    int fd = -1;
    if (const int error = CreateUniqueFile(temporary.data(), fd); error != 0) return error;
    int error = 0;
    const std::int64_t written = WriteFile(fd, contents.data(), contents.size());
    if (written < 0) {
        error = static_cast<int>(-written);
    } else if (static_cast<std::uint64_t>(written) != contents.size()) {
        error = EIO;
    }
    if (error == 0) error = SyncFile(fd);
    const int closeError = CloseFile(fd);
    if (error == 0) error = closeError;
    if (error == 0) error = RenameReplace(temporary.c_str(), path.c_str());
    if (error != 0) {
        static_cast<void>(UnlinkFile(temporary.c_str()));
        return error;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0) {
        static_cast<void>(SyncFolder(path.substr(0, slash).c_str()));
    }
    return 0;
}

}  // namespace

bool SteamStandIn::LoadStatsLocked() {
    m_stats.clear();
    m_achievements.clear();
    m_newAchievements.clear();
    m_statsError.clear();
    m_statsState = StatsState::Refused;

    std::string contents;
    if (!m_settings.statsFilePath.empty()) {
        const int error = ReadWholeFile(m_settings.statsFilePath, contents);
        if (error == ENOENT) {
            contents.clear();  // a first start: nothing kept yet
        } else if (error == NotRegularFileError) {
            m_statsError = "the stats file is not a regular file";
            return false;
        } else if (error != 0) {
            m_statsError = std::string("cannot read the stats file: ") + std::strerror(error);
            return false;
        }
    }

    std::string_view rest(contents);
    std::size_t lineNumber = 0;
    while (!rest.empty()) {
        ++lineNumber;
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (lineNumber == 1) {
            if (line != StatsFileHeader) {
                m_statsError = "stats file line 1: not a stats file";
                break;
            }
            continue;
        }
        std::string_view fields[3];
        std::int32_t value = 0;
        if (!SplitFields(line, fields) || !IsValidName(fields[1]) ||
            !ParseInt32(fields[2], value)) {
            m_statsError = "stats file line " + std::to_string(lineNumber) + ": malformed";
            break;
        }
        if (fields[0] == StatKind) {
            m_stats[std::string(fields[1])] = value;
        } else if (fields[0] == AchievementKind && (value == 0 || value == 1)) {
            m_achievements[std::string(fields[1])] = value == 1;
        } else {
            m_statsError = "stats file line " + std::to_string(lineNumber) + ": malformed";
            break;
        }
    }
    if (!m_statsError.empty()) {
        // Refused stats stay unavailable, so a store cannot overwrite the
        // file with less than it held.
        m_stats.clear();
        m_achievements.clear();
        return false;
    }
    m_statsState = StatsState::Loaded;
    return true;
}

bool SteamStandIn::SaveStatsLocked() {
    if (m_settings.statsFilePath.empty()) return false;
    std::string contents(StatsFileHeader);
    contents += '\n';
    for (const auto& [name, value] : m_stats) {
        contents.append(StatKind).append(" ").append(name).append(" ");
        contents.append(std::to_string(value)).append("\n");
    }
    for (const auto& [name, achieved] : m_achievements) {
        contents.append(AchievementKind).append(" ").append(name);
        contents.append(achieved ? " 1\n" : " 0\n");
    }
    return ReplaceFile(m_settings.statsFilePath, contents) == 0;
}

bool SteamStandIn::StatsReadyLocked(const char* name) const {
    return m_initialised && m_statsState == StatsState::Loaded && IsValidName(name);
}

bool SteamStandIn::RequestCurrentStats() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialised) return false;
    // Values already here (stored or not) are the current ones; a refused
    // file is read again.
    const bool ready = m_statsState == StatsState::Loaded || LoadStatsLocked();
    SteamStatsReceived received;
    received.gameId = m_settings.appId;
    received.result = ready ? SteamResultOk : SteamResultFail;
    received.userId = m_settings.userId;
    QueueLocked(SteamStatsReceivedId, received);
    return true;
}

bool SteamStandIn::GetAchievement(const char* name, bool* achieved) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (achieved == nullptr || !StatsReadyLocked(name)) return false;
    const auto found = m_achievements.find(name);
    if (found == m_achievements.end()) return false;
    *achieved = found->second;
    return true;
}

bool SteamStandIn::SetAchievement(const char* name) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!StatsReadyLocked(name)) return false;
    bool& achieved = m_achievements[name];
    if (!achieved) m_newAchievements.insert(name);
    achieved = true;
    return true;
}

bool SteamStandIn::ClearAchievement(const char* name) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!StatsReadyLocked(name)) return false;
    m_achievements[name] = false;
    m_newAchievements.erase(name);
    return true;
}

bool SteamStandIn::GetStat(const char* name, std::int32_t* value) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (value == nullptr || !StatsReadyLocked(name)) return false;
    const auto found = m_stats.find(name);
    if (found == m_stats.end()) return false;
    *value = found->second;
    return true;
}

bool SteamStandIn::SetStat(const char* name, std::int32_t value) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!StatsReadyLocked(name)) return false;
    m_stats[name] = value;
    return true;
}

bool SteamStandIn::StoreStats() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_initialised || m_statsState != StatsState::Loaded) return false;
    const bool saved = SaveStatsLocked();
    SteamStatsStored stored;
    stored.gameId = m_settings.appId;
    stored.result = saved ? SteamResultOk : SteamResultFail;
    QueueLocked(SteamStatsStoredId, stored);
    if (saved) {
        for (const std::string& name : m_newAchievements) {
            SteamAchievementStored achievement;
            achievement.gameId = m_settings.appId;
            // Names are checked on the way in: they fit with their terminator.
            std::memcpy(achievement.name, name.data(), name.size());
            QueueLocked(SteamAchievementStoredId, achievement);
        }
        m_newAchievements.clear();
    }
    return true;
}

}  // namespace mrth::os
