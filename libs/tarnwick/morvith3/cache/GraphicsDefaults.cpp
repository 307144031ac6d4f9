/*
 * Gets the record's file from the archive and runs its opcodes on a copy, which replaces the
 * record only when the end code is reached.
 */
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"

#include <memory>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

bool GraphicsDefaults::decode(Archive& defaults, const Reporter& report) {
    std::shared_ptr<Buffer> file;
    if (defaults.getFileFlat(file, FileId, false) != CacheResult::Ready || !file) return false;
    return decode(*file, report);
}

bool GraphicsDefaults::decode(Buffer& file, const Reporter& report) {
    // Decoded into a copy: a refused file leaves the record as it was.
    GraphicsDefaults next = *this;
    // An overrun left by an earlier reader would otherwise end this stream at its first opcode.
    file.clearOverrun();
    for (;;) {
        const int opcode = file.readUnsignedByte();
        // Tested before the opcode is used, so that a read past the end cannot pass for the end
        // code.
        if (file.hasOverrun()) break;
        if (opcode == 0) {
            *this = next;
            return true;
        }
        if (opcode == 1) {
            next.m_value = file.readUnsignedMedium();
        } else if (opcode == 2) {
            for (std::int32_t& id : next.m_spriteIds) id = file.readSmartInt();
        } else if (report) {
            // Only the opcode byte is skipped; the byte after it is read as the next opcode.
            report("Unknown graphics defaults code: " + std::to_string(opcode));
        }
        if (file.hasOverrun()) break;
    }
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "GraphicsDefaults::decode, the file ends before its end code");
    return false;
}

}  // namespace mrth::tarnwick
