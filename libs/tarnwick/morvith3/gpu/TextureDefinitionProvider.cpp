/*
 * Builds material records from the archive's texture files and keeps them in a vector indexed by
 * texture id. loadAll may be called repeatedly: each call fills slots that are still empty, and
 * the ready flag goes up on the first pass that finds no file pending. Until then decode answers
 * false, even for ids already converted. After that it decodes from the stored bytes anew on each
 * request.
 */
#include "tarnwick/morvith3/gpu/TextureDefinitionProvider.h"

#include <algorithm>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {
namespace {

// The fields of a texture record that the conversion reads.
struct SourceTexture {
    std::int32_t colour = 0;
    std::int32_t direction = 0;
    std::int32_t speed = 0;
};

// The fields take 8 bytes, of which the first 4 are skipped. The overrun mark is cleared before
// reading so that an old one does not count, and afterwards because the buffer is shared with
// other holders.
bool ReadSource(Buffer& file, SourceTexture& out) {
    file.clearOverrun();
    static_cast<void>(file.readUnsignedShort());
    static_cast<void>(file.readUnsignedByte());
    static_cast<void>(file.readUnsignedByte());
    out.colour = file.readUnsignedShort();
    out.direction = file.readUnsignedByte();
    out.speed = file.readUnsignedByte();
    const bool whole = !file.hasOverrun();
    file.clearOverrun();
    return whole;
}

// Writes 23 bytes with a colour and 19 without, which fits ConvertedCapacity.
std::unique_ptr<Buffer> Convert(const SourceTexture& source) {
    auto record = std::make_unique<Buffer>(TextureDefinitionProvider::ConvertedCapacity);
    Buffer& out = *record;
    out.writeByte(0);  // standard encoding
    out.writeByte(1);  // 128 texels
    out.writeByte(0);
    // 0xFFFF stands for no colour; the flag bit and the colour value are then both left out.
    const bool hasColour = source.colour != 0xFFFF;
    out.writeInt(hasColour ? 1 : 0);
    if (hasColour) out.writeInt(source.colour);
    out.writeByte(1 | 1 << 3);  // address mode 1 on both axes
    out.writeInt(12);
    out.writeByte(0);
    out.writeByte(1);
    out.writeByte(0);
    const std::int32_t d = source.direction;
    // Directions 1 and 3 select axis bit 2, directions 2 and 4 axis bit 1. Directions 1 and 2 also
    // negate the speed, so direction 2 with speed 5 writes 1 and then -5.
    out.writeByte(d == 1 || d == 3 ? 2 : d == 2 || d == 4 ? 1 : 0);
    out.writeShort(d == 1 || d == 2 ? -source.speed : source.speed);
    out.writeByte(0);
    out.setDataLength(out.position());
    out.setPosition(0);
    return record;
}

}  // namespace

TextureDefinitionProvider& TextureDefinitionProvider::Shared() {
    static TextureDefinitionProvider provider;
    return provider;
}

void TextureDefinitionProvider::loadAll(Archive& textures) {
    if (m_ready) return;
    std::vector<std::int32_t> ids;
    const CacheResult& listed = textures.getFileIds(ids, 0);
    if (listed == CacheResult::Pending) return;
    // Relies on the ids being in ascending order, so that the last is the largest: ids 0, 3 and 7
    // give 8 slots, five of them null.
    const std::size_t count = ids.empty() ? 0 : static_cast<std::size_t>(ids.back()) + 1;
    m_definitions.resize(count);

    bool pending = false;
    for (const std::int32_t id : ids) {
        std::unique_ptr<Buffer>& slot = m_definitions[static_cast<std::size_t>(id)];
        if (slot) continue;
        std::shared_ptr<Buffer> file;
        const CacheResult& result = textures.getFile(file, 0, id, nullptr, true);
        if (result == CacheResult::Pending) {
            // The loop goes on so that the remaining files are requested in the same pass.
            pending = true;
            continue;
        }
        // A failed file leaves its slot null and does not hold back the ready flag.
        if (result != CacheResult::Ready || !file) continue;
        SourceTexture source;
        if (!ReadSource(*file, source)) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "Texture %i: record too short to convert", id);
            continue;
        }
        slot = Convert(source);
    }
    if (!pending) m_ready = true;
}

const Buffer* TextureDefinitionProvider::record(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= m_definitions.size()) return nullptr;
    return m_definitions[static_cast<std::size_t>(id)].get();
}

bool TextureDefinitionProvider::decode(TextureDefinition& out, std::int32_t id) const {
    out = TextureDefinition{};
    const Buffer* stored = m_ready ? record(id) : nullptr;
    if (stored == nullptr || stored->readableEnd() == 0) return false;
    // A view of the stored bytes: decoding only reads them.
    Buffer view(const_cast<std::uint8_t*>(stored->data()), stored->readableEnd(),
                Buffer::BorrowedBytes{});
    const int encoding = view.readUnsignedByte();
    const bool decoded = encoding == 0 ? TextureDefinition::decode(view, out)
                                       : TextureDefinition::decodeExtended(view, out);
    // decodeExtended stores 1 for its encoding; this puts back the byte actually read.
    if (decoded) out.encoding = encoding;
    return decoded;
}

}  // namespace mrth::tarnwick
