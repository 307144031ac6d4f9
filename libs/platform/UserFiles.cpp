/*
 * Reads, replaces and sets aside files in the user's folders, where something other than a regular
 * file may stand at a path. Reading maps the outcome of one bounded system read to a result and a
 * log line. Writing goes through a ReplacementFile that takes the old file's place only on Commit.
 * WriteProductFile builds on writeUserFile, which makes the folders and then calls
 * ReplaceUserFile.
 */
#include "platform/UserFiles.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/LogManager.h"
#include "platform/File.h"
#include "platform/ReplacementFile.h"
#include "platform/os/OsFiles.h"

namespace mrth {

// Which arguments count depends on why: maxBytes is printed for TooLarge and KeptFirst,
// errorNumber for Unreadable, and otherwise both are ignored.
void LogRefusedUserFile(const FilePath& path, UserFileRefusal why, std::uint64_t maxBytes,
                        int errorNumber) {
    LogManager& log = LogManager::Instance();
    // %llu needs exactly this type, and std::uint64_t is unsigned long on some platforms.
    const unsigned long long cap = maxBytes;
    switch (why) {
        case UserFileRefusal::NotRegular:
            log.Log(0, 3, __FILE__, __LINE__, "%s is not a regular file: treated as missing",
                    path.CStr());
            return;
        case UserFileRefusal::LinkToNothing:
            log.Log(0, 3, __FILE__, __LINE__, "%s is a link to nothing: treated as missing",
                    path.CStr());
            return;
        case UserFileRefusal::LinkLoop:
            log.Log(0, 3, __FILE__, __LINE__, "%s is a link loop: treated as missing", path.CStr());
            return;
        case UserFileRefusal::TooLarge:
            log.Log(0, 3, __FILE__, __LINE__, "%s is larger than %llu bytes: treated as damaged",
                    path.CStr(), cap);
            return;
        case UserFileRefusal::KeptFirst:
            log.Log(0, 3, __FILE__, __LINE__,
                    "%s is larger than %llu bytes: only its first %llu bytes are read",
                    path.CStr(), cap, cap);
            return;
        case UserFileRefusal::Unreadable:
            log.Log(0, 3, __FILE__, __LINE__, "%s cannot be read: %s", path.CStr(),
                    std::strerror(errorNumber));
            return;
    }
}

// The rename itself tests whether a name is free, so no other process can take the name between a
// check and the rename. With ".damaged-1" taken the file becomes ".damaged-2"; with all nine taken
// the result is empty and the file stays where it is.
FilePath SetAsideUserFile(const FilePath& path) {
    constexpr int MaxSetAsideCopies = 9;
    for (int n = 1; n <= MaxSetAsideCopies; ++n) {
        const std::string aside = std::string(path.View()) + ".damaged-" + std::to_string(n);
        const int result = os::RenameNoReplace(path.CStr(), aside.c_str());
        if (result == EEXIST) continue;
        // Only a taken name is worth another try; any other error ends the search.
        if (result != 0) break;
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "%s is set aside as %s: a new one is made",
                                   path.CStr(), aside.c_str());
        return FilePath(aside.c_str());
    }
    return FilePath();
}

bool PrepareUserDatabase(const FilePath& path) {
    File file;
    file.SetPath(path);
    FileError error;
    if (file.Open(FileOpenReadWrite | FileOpenCreate, error)) return true;
    // The evaluation order is the procedure: only an open that failed with FileErrorNotAFile moves
    // anything aside, and the second open runs only once the path has been freed. Other failures
    // leave what stands there untouched.
    return error.systemCode == FileErrorNotAFile && !SetAsideUserFile(path).IsEmpty() &&
           file.Open(FileOpenReadWrite | FileOpenCreate, error);
}

bool IsLinkToNothing(const FilePath& path) {
    os::FileStatus status;
    // Looks at the link itself and never at its target, so true means "nothing there" only after
    // an open of the same path has failed.
    return os::StatPath(path.CStr(), os::FollowLinks::No, status) == 0 && status.isSymlink;
}

// Call it with the error of a failed open. why is written before the link check, so it has a
// meaning only when the result is true.
bool IsLinkLeadingNowhere(const FilePath& path, int openError, UserFileRefusal& why) {
    if (openError == ELOOP) {
        why = UserFileRefusal::LinkLoop;
    } else if (openError == ENOENT || openError == EEXIST) {
        why = UserFileRefusal::LinkToNothing;
    } else {
        return false;
    }
    return IsLinkToNothing(path);
}

UserFileRead ReadUserFile(const FilePath& path, std::uint64_t maxBytes, std::string& contents,
                          UserFileOversize oversize) {
    // Cleared first, so an early return cannot leave a caller's old text in place.
    contents.clear();
    if (path.IsEmpty()) return UserFileRead::Missing;
    const os::RegularFileResult result = os::ReadRegularFile(
        path.CStr(), maxBytes,
        oversize == UserFileOversize::KeepFirst ? os::Oversize::KeepFirst : os::Oversize::Refuse,
        contents);
    switch (result.outcome) {
        case os::RegularFileRead::Read:
            return UserFileRead::Read;
        case os::RegularFileRead::Missing: {
            UserFileRefusal why = UserFileRefusal::LinkToNothing;
            // A plain missing file is an ordinary case and stays unlogged; only a dangling or
            // looping link is reported and refused.
            if (!IsLinkLeadingNowhere(path, result.error, why)) return UserFileRead::Missing;
            LogRefusedUserFile(path, why);
            return UserFileRead::Refused;
        }
        case os::RegularFileRead::NotRegular:
            LogRefusedUserFile(path, UserFileRefusal::NotRegular);
            return UserFileRead::Refused;
        case os::RegularFileRead::TooLarge:
            // The same outcome has two meanings: with KeepFirst the contents are usable and hold
            // the first maxBytes, otherwise the file is refused.
            if (oversize == UserFileOversize::KeepFirst) {
                LogRefusedUserFile(path, UserFileRefusal::KeptFirst, maxBytes);
                return UserFileRead::KeptFirst;
            }
            LogRefusedUserFile(path, UserFileRefusal::TooLarge, maxBytes);
            return UserFileRead::Refused;
        case os::RegularFileRead::Failed:
            break;
    }
    LogRefusedUserFile(path, UserFileRefusal::Unreadable, 0, result.error);
    return UserFileRead::Failed;
}

bool ReplaceUserFile(const FilePath& path, const std::string& text, LineEnds lineEnds,
                     FileError& error) {
    error.Clear();
    os::FileStatus status;
    // Links are followed here, so a link to a folder is refused while a link to a regular file
    // goes on and is itself replaced. A failed stat, as for a new file, goes on as well.
    if (os::StatPath(path.CStr(), os::FollowLinks::Yes, status) == 0 && !status.isRegular) {
        LogRefusedUserFile(path, UserFileRefusal::NotRegular);
        error.systemCode = FileErrorNotAFile;
        return false;
    }
    const std::unique_ptr<ReplacementFile> replacement = ReplacementFile::Create(path, error);
    if (!replacement) return false;
    File& content = replacement->Content();
    bool whole = true;
    // The two modes differ on a zero byte: CrLf ends the text there, AsGiven writes all of
    // text.size(). An empty text needs no write and still commits an empty file.
    if (lineEnds == LineEnds::CrLf) {
        content.UseTextMode();
        // WriteText stops at a zero byte, as a C text does.
        whole = content.WriteText(text.c_str()) == std::strlen(text.c_str());
    } else if (!text.empty()) {
        whole = content.Write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
    }
    // Returning before Commit is what keeps the old file in place after a short write.
    if (!whole) {
        error.crtError = EIO;
        return false;
    }
    return replacement->Commit(error);
}

bool writeUserFile(const FilePath& userFilesFolder, const FilePath& relativePath, FilePath& fullPath,
                   const char* text, FileError& error) {
    fullPath = userFilesFolder;
    fullPath.AppendPath(relativePath);
    // The folders must exist first, because the replacement is written beside the target. fullPath
    // is already set at this point, so a caller has it on failure too.
    if (!fullPath.GetParent().CreateDirectories(error)) return false;
    // An earlier write of it that was killed left its replacement behind.
    static_cast<void>(ReplacementFile::RemoveStaleOf(fullPath));
    // A null text writes an empty file.
    return ReplaceUserFile(fullPath, text != nullptr ? text : "", LineEnds::CrLf, error);
}

bool WriteProductFile(const FilePath& userFilesFolder, const FilePath& relativePath, const char* text,
                      FilePath& fullPath, FileError& error) {
    FilePath inProduct(ProductFolderName);
    inProduct.AppendPath(relativePath);
    return writeUserFile(userFilesFolder, inProduct, fullPath, text, error);
}

}  // namespace mrth
