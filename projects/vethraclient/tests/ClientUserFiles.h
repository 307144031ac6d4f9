#pragma once
// The files the client reads from the user's folders, for the tests that
// put something else in their place: where each lives, below the user's
// data or cache folder, and when the client reads it.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/NonFile.h"

namespace mrth::test {

struct ClientUserFile {
    enum class Root { Data, Cache };
    enum class Read {
        AtStart,        // before the title, at every start
        OncePerProcess, // the launcher's folders: at a process's first start only
        AtSignIn,       // once signed in, in the account's folder
    };
    Root root;
    std::string path;
    Read read;
    // The client names the file in its log when it does not take it (the
    // stand-in's stats and the pending crash report say so in their own way).
    bool logged = true;
    // For one of SQLite's side files, the database it belongs to (below the
    // same root): SQLite looks at a side file only beside a database with
    // pages in it.
    std::string sideFileOf = {};

    std::filesystem::path In(const std::filesystem::path& dataFolder,
                             const std::filesystem::path& cacheFolder) const {
        return (root == Root::Data ? dataFolder : cacheFolder) / path;
    }
    // The database of a side file.
    std::filesystem::path DatabaseIn(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& cacheFolder) const {
        return (root == Root::Data ? dataFolder : cacheFolder) / sideFileOf;
    }
};

// The local world's account: its files sit in users/<this>.
inline constexpr const char* ClientAccountFolder = "Morvith/Vethra Valdrenn/users/1";

inline const std::vector<ClientUserFile>& ClientUserFiles() {
    using Root = ClientUserFile::Root;
    using Read = ClientUserFile::Read;
    const std::string product = "Morvith/Vethra Valdrenn/";
    const std::string account = std::string(ClientAccountFolder) + "/";
    static const std::vector<ClientUserFile> files = {
        {Root::Cache, "Morvith/launcher/preferences.cfg", Read::OncePerProcess},
        {Root::Cache, "Morvith/random.dat", Read::AtStart},
        {Root::Data, "Morvith/steam_stats.txt", Read::AtStart, false},
        {Root::Data, "Morvithmorvith_tarnwick_preferences_client.dat", Read::AtStart},
        {Root::Data, "Morvithmorvith_tarnwick_preferences_totp.dat", Read::AtStart},
        {Root::Data, product + "preferences_client.dat", Read::AtStart},
        {Root::Data, product + "preferences_totp.dat", Read::AtStart},
        {Root::Data, product + "commandhistory.txt", Read::AtStart},
        {Root::Data, product + "CrashLogDump.pending", Read::AtStart, false},
        {Root::Data, product + "pricedigest.sql", Read::AtStart},
        {Root::Data, product + "pricedigest.sql-journal", Read::AtStart, true,
         product + "pricedigest.sql"},
        {Root::Data, product + "pricedigest.sql-wal", Read::AtStart, true,
         product + "pricedigest.sql"},
        {Root::Data, product + "pricedigest.sql-shm", Read::AtStart, true,
         product + "pricedigest.sql"},
        {Root::Data, product + "data/content_cache.dat2", Read::AtStart},
        {Root::Data, product + "data/content_cache.idx2", Read::AtStart},
        {Root::Data, account + "preferences2.dat", Read::AtSignIn},
        {Root::Data, account + "LootTracker.db", Read::AtSignIn},
        {Root::Data, account + "LootTracker.db-journal", Read::AtSignIn, true,
         account + "LootTracker.db"},
        {Root::Data, account + "LootTracker.db-wal", Read::AtSignIn, true,
         account + "LootTracker.db"},
        {Root::Data, account + "LootTracker.db-shm", Read::AtSignIn, true,
         account + "LootTracker.db"},
        {Root::Data, account + "Highlights/npc.hl", Read::AtSignIn},
        {Root::Data, account + "Highlights/player.hl", Read::AtSignIn},
        {Root::Data, account + "Highlights/50_50.thl", Read::AtSignIn},
    };
    return files;
}

// Every missing folder of folder, private as the client makes its own.
inline bool MakePrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return true;
    return MakePrivateFolders(folder.parent_path()) && ::mkdir(folder.c_str(), 0700) == 0;
}

// Puts the stand-in at path, its folders made; a link to nothing points at
// target, which should not exist (in a folder that does, so that a file made
// through the link would show there); a link loop points at itself.
inline bool PlaceStandIn(NonFile standIn, const std::filesystem::path& path,
                         const std::filesystem::path& target) {
    if (!MakePrivateFolders(path.parent_path())) return false;
    std::error_code error;
    switch (standIn) {
        case NonFile::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case NonFile::Folder:
            return ::mkdir(path.c_str(), 0700) == 0;
        case NonFile::LinkToNothing:
            std::filesystem::create_symlink(target, path, error);
            return !error;
        case NonFile::LinkLoop:
            std::filesystem::create_symlink(path.filename(), path, error);
            return !error;
    }
    return false;
}

}  // namespace mrth::test
