// Archive: files and groups found by name.
#include "tarnwick/morvith3/cache/Archive.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// Asks getFile with its last argument set, unlike getHuffman, and drops the buffer; any answer but
// Ready counts as false.
bool Archive::isFileReady(std::int32_t groupId, std::int32_t fileId) {
    std::shared_ptr<Buffer> ignored;
    return getFile(ignored, groupId, fileId, nullptr, true) == CacheResult::Ready;
}

// False covers an unknown name as well as a file that is not ready yet.
bool Archive::isFileReadyByName(std::string_view groupName, std::string_view fileName) {
    const std::int32_t groupId = getGroupId(groupName);
    if (groupId < 0) return false;
    const std::int32_t fileId = getFileId(groupId, fileName);
    if (fileId < 0) return false;
    return isFileReady(groupId, fileId);
}

// Supports two layouts. If the first group looked up exists, Name is sought among its files and
// the other layout is not tried; otherwise Name is the group itself.
const CacheResult& Archive::getHuffman(std::shared_ptr<Buffer>& out) {
    constexpr std::string_view Name = "huffman";
    std::int32_t groupId = getGroupId("");
    std::int32_t fileId = -1;
    if (groupId >= 0) {
        fileId = getFileId(groupId, Name);
    } else {
        groupId = getGroupId(Name);
        if (groupId >= 0) fileId = getFileId(groupId, "");
    }
    if (groupId < 0 || fileId < 0) return CacheResult::NotFound;
    return getFile(out, groupId, fileId, nullptr, false);
}

// False may also mean that the request is still pending.
bool Archive::requestGroupByName(std::string_view name) {
    const std::int32_t groupId = getGroupId(name);
    return groupId >= 0 && requestGroup(groupId) == CacheResult::Ready;
}

// An unknown name reports 0 rather than an error.
std::int32_t Archive::groupProgressByName(std::string_view name) {
    const std::int32_t groupId = getGroupId(name);
    return groupId < 0 ? 0 : groupPercent(groupId);
}

}  // namespace mrth::tarnwick
