// The renderer's two texture sources over hostile bytes. The first byte
// selects:
//   0: a texture record, as files 0 and 3 of the textures archive's group
//      0: the definition provider converts them, then decodes every id;
//   1: a texture's sprite file, as the pixel provider pads it for the atlas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "tarnwick/morvith3/gpu/TextureDefinition.h"
#include "tarnwick/morvith3/gpu/TextureDefinitionProvider.h"
#include "tarnwick/morvith3/gpu/TexturePixelProvider.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t TexturesArchiveId = 9;

void ConvertRecords(const std::vector<std::uint8_t>& record) {
    mrth::test::InMemoryArchive textures({{0, 0, record}, {0, 3, record}}, TexturesArchiveId,
                                         ArchiveOptions{});
    TextureDefinitionProvider provider;
    provider.loadAll(textures.archive());
    if (!provider.isReady()) __builtin_trap();
    TextureDefinition definition;
    for (std::int32_t id = -1; id <= provider.count(); ++id) {
        if (provider.decode(definition, id) &&
            (definition.addressModeU > 7 || definition.addressModeV > 7)) {
            __builtin_trap();
        }
    }
}

void PadPixels(const std::vector<std::uint8_t>& file) {
    TexturePixelProvider provider;
    provider.store(0, file);
    TexturePixelBlock block;
    const CacheResult& result = provider.getPixels(block, 0);
    if (result == CacheResult::Ready &&
        (block.width != block.height ||
         block.byteCount != std::size_t{block.width} * block.height * 4)) {
        __builtin_trap();
    }
    (void)provider.getPixels(block, 1);
    (void)provider.getPixels(block, TexturePixelProvider::NoTexture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Exactly the file's bytes, so any read past them is a fault.
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        ConvertRecords(rest);
    } else {
        PadPixels(rest);
    }
    return 0;
}
