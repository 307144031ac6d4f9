/*
 * Holds the literal data behind the start-up tables and derives the rest from it in the
 * constructor. StyleKeys expands short widget prefixes into the full key list, and HashStyleKey
 * turns that list into hashes at matching positions. The 256-entry permutation is checked against
 * its CRC while compiling, then repeated to fill the 512-entry table. Callers reach the finished,
 * read-only set through Instance.
 */
#include "tarnwick/morvith3/gpu/RendererStartupTables.h"

#include "core/Crc32.h"

namespace mrth::tarnwick {
namespace {

constexpr std::array<std::uint8_t, 256> Permutation{
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

// Runs while compiling, because the static_assert below needs its value. The register starts with
// all bits set, takes in one byte at a time through its low end and is inverted at the end, so
// both a changed value and a swapped pair of entries show up.
constexpr std::uint32_t PermutationCrc() {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : Permutation) crc = Crc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
// A mistyped entry fails the build rather than changing the noise.
static_assert(PermutationCrc() == RendererStartupTables::ReferencePermutationCrc);

// Appends 8 keys. Their order is part of the result, since a hash is found by its position in the
// list.
void AddTextGroup(std::vector<std::string>& keys, std::string_view widget) {
    for (const char* suffix :
         {".text.font", ".text.rgb", ".text.alpha", ".text.enableshadow", ".text.align.horizontal",
          ".text.align.vertical", ".text.shadow.rgb", ".text.shadow.alpha"})
        keys.push_back(std::string(widget) + suffix);
}

// Appends 10 keys: the bare path itself, then nine made with suffixes.
void AddSpriteGroup(std::vector<std::string>& keys, std::string_view path) {
    keys.emplace_back(path);
    for (const char* suffix : {".edge.horizontal", ".edge.vertical", ".edge.left", ".edge.top",
                               ".edge.right", ".edge.bottom", ".enabletiling", ".rgb", ".alpha"})
        keys.push_back(std::string(path) + suffix);
}

void AddKeys(std::vector<std::string>& keys, std::initializer_list<const char*> list) {
    for (const char* key : list) keys.emplace_back(key);
}

}  // namespace

// Matrix types count all their elements, so the 3 by 3 float matrix 0x8B5B has 9 components where
// the 3-vector 0x8B51 has 3.
const std::array<std::pair<std::uint32_t, std::int32_t>, 22>
    RendererStartupTables::UniformComponentCounts{{
        {0x1406, 1},  {0x8B50, 2}, {0x8B51, 3}, {0x8B52, 4}, {0x1404, 1}, {0x8B53, 2},
        {0x8B54, 3},  {0x8B55, 4}, {0x1405, 1}, {0x8DC6, 2}, {0x8DC7, 3}, {0x8DC8, 4},
        {0x8B56, 1},  {0x8B57, 2}, {0x8B58, 3}, {0x8B59, 4}, {0x8B5A, 4}, {0x8B5B, 9},
        {0x8B5C, 16}, {0x904D, 1}, {0x9063, 1}, {0x8DD2, 1},
    }};

const std::array<std::uint8_t, 256> RendererStartupTables::ReferencePermutation = Permutation;

// The sum is kept unsigned because signed overflow would be undefined. The cast through signed
// char makes a byte such as 0xE9 count as -23 on platforms where plain char is unsigned too. For
// example "ab" gives 31 * 97 + 98 = 3105, and an empty key gives 0.
std::int32_t RendererStartupTables::HashStyleKey(std::string_view key) {
    std::uint32_t hash = 0;
    for (const char c : key)
        hash = 31u * hash +
               static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(hash);
}

// The groups add up to StyleKeyCount: button 24, check 22, list 73, input 53 and the last two
// spacing keys make 174. Adding a key means raising that constant as well, and inserting one
// before the end shifts the position of all later hashes.
std::vector<std::string> RendererStartupTables::StyleKeys() {
    std::vector<std::string> keys;
    keys.reserve(StyleKeyCount);
    AddKeys(keys, {"button.tint.rgb", "button.tint.alpha", "button.text.sizeoffset.left",
                   "button.text.sizeoffset.right", "button.text.sizeoffset.top",
                   "button.text.sizeoffset.bottom"});
    AddTextGroup(keys, "button");
    AddSpriteGroup(keys, "button.sprite");

    AddKeys(keys, {"check.tint.rgb", "check.tint.alpha", "check.alignment", "check.buttonsize"});
    AddTextGroup(keys, "check");
    AddSpriteGroup(keys, "check.sprite");

    AddKeys(keys, {"list.tint.rgb", "list.tint.alpha", "list.dropdown.numentries",
                   "list.dropdown.buttonsize", "list.dropdown.buttonoffset", "list.button.sprite",
                   "list.button.sprite.rgb", "list.button.sprite.alpha", "list.entryheight",
                   "list.interaction.disabled.text", "list.interaction.mouseover.text",
                   "list.interaction.selected.text", "list.interaction.disabled.bg",
                   "list.interaction.mouseover.bg", "list.interaction.selected.bg"});
    AddTextGroup(keys, "list");
    for (const char* path :
         {"list.header.sprite", "list.body.sprite", "list.scrollbar.button.sprite",
          "list.scrollbar.background.sprite", "list.scrollbar.handle.sprite"})
        AddSpriteGroup(keys, path);

    AddKeys(keys, {"input.tint.rgb", "input.tint.alpha", "input.caret.rgb", "input.errorcaret.rgb",
                   "input.selection.rgb"});
    AddTextGroup(keys, "input");
    for (const char* path : {"input.sprite", "input.scrollbar.button.sprite",
                             "input.scrollbar.background.sprite", "input.scrollbar.handle.sprite"})
        AddSpriteGroup(keys, path);

    AddKeys(keys, {"panel.spacing", "grid.spacing"});
    return keys;
}

RendererStartupTables::RendererStartupTables()
    : m_uniformTypes(render::ShaderUtils::BuildUniformTypeSet(UniformComponentCounts)) {
    const std::vector<std::string> keys = StyleKeys();
    m_styleKeyHashes.reserve(keys.size());
    // Keeps hash i in step with key i of StyleKeys; the key strings themselves are dropped after
    // this.
    for (const std::string& key : keys) m_styleKeyHashes.push_back(HashStyleKey(key));
    // Entry 256 repeats entry 0 (151), and so on. A sum of two values up to 255 reaches at most
    // 510, so it can index the table without being wrapped first.
    for (std::size_t i = 0; i < PermutationSize; ++i)
        m_permutation[i] = Permutation[i % Permutation.size()];
}

const RendererStartupTables& RendererStartupTables::Instance() {
    // The language guarantees that a local static is constructed once, even when several threads
    // make the first call together.
    static const RendererStartupTables tables;
    return tables;
}

}  // namespace mrth::tarnwick
