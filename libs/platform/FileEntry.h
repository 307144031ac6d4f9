#pragma once
// One element of a folder listing (FilePath::ListTree).

#include <cstdint>

#include "platform/FilePath.h"

namespace mrth {

enum FileAttribute : std::uint32_t {
    FileAttributeReadOnly = 1u << 0,   // no owner write permission
    FileAttributeHidden = 1u << 1,     // name starts with '.'
    FileAttributeSystem = 1u << 2,     // never set on this host
    FileAttributeDirectory = 1u << 3,
};

struct FileEntry {
    FilePath relativePath;             // relative to the listed folder
    std::int64_t modifiedTime = 0;     // seconds since 1970
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;      // FileAttribute bits
};

}  // namespace mrth
