#pragma once
// A split group's files in one shared allocation: the reference counts, a
// Buffer per file and, when the files had to be gathered, their bytes. Each
// file's shared pointer shares that one count, so a file stays valid for as
// long as anyone holds it, whatever happens to the group, the archive or the
// other files; the allocation goes with the last of them.
//
// A group laid out in one chunk (the usual case) holds each file's bytes in
// one run already: the files view the decoded data in place, which the
// allocation keeps alive, and nothing is copied. Each file still has a
// Buffer of its own (position, data length, overrun flag), sized to the
// file, so reads and writes through one never reach another's bytes.

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

class GroupFiles {
public:
    // Splits decoded, the data of a group of fileCount files (GroupLayout),
    // into files[0 .. fileCount), each at position 0. decoded may be shared:
    // the files may view its bytes, which must then not change. False, with
    // files empty, when the chunk table does not fit the data.
    [[nodiscard]] static bool split(const std::shared_ptr<Buffer>& decoded, std::uint32_t fileCount,
                                    std::vector<std::shared_ptr<Buffer>>& files);
};

}  // namespace mrth::tarnwick
