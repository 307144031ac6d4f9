#pragma once
// Model files of the models archive (7) in each of the four formats, from a
// plain description. The writer writes what it is given, checked only for
// what the format can hold (deltas, lengths, counts): out-of-range indices,
// coordinates and kinds are written as they stand, so tests can build
// broken files too. The layout names every section, for cutting and
// corrupting files section by section.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrth::test {

// Named by the marker bytes that end the file; Old has none.
enum class ModelFormat { Old, Fe, Ff, Fd };
inline constexpr ModelFormat AllModelFormats[] = {ModelFormat::Old, ModelFormat::Fe,
                                                  ModelFormat::Ff, ModelFormat::Fd};
const char* ModelFormatName(ModelFormat format);

struct ModelTail {
    std::uint8_t kind = 0;  // 0 writes the kind byte alone
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::int32_t d = 0;
};

// Empty optional arrays are absent (their flag clear). Per-face arrays have
// one entry per face, per-vertex arrays one per vertex.
struct ModelRecord {
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<std::int32_t> z;
    std::vector<std::uint8_t> vertexLabels;
    // Bone and weight pairs per vertex (FF FE and FF FD).
    std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> skins;

    std::vector<std::int32_t> faceA;
    std::vector<std::int32_t> faceB;
    std::vector<std::int32_t> faceC;
    // Empty: each face takes the strip kind that reuses most of the face
    // before it. Otherwise written as given (kind 0 and others read no data).
    std::vector<std::uint8_t> faceKinds;
    std::vector<std::uint16_t> colours;
    // Oldest layouts: 0 or 1 (flat). FF FF and FF FD: any byte.
    std::vector<std::uint8_t> renderTypes;
    std::uint8_t priority = 0;             // the model priority when priorities is empty
    std::vector<std::uint8_t> priorities;  // per face
    std::vector<std::uint8_t> alphas;
    std::vector<std::uint8_t> faceLabels;
    // -1 untextured. Oldest layouts store the id in the colour field.
    std::vector<std::int16_t> textures;
    // Per face, for textured faces. Oldest layouts: 0..63 always mapped;
    // FF FF and FF FD: 255 none.
    std::vector<std::uint8_t> textureCoords;

    // Texture triangles; kinds only in FF FF and FF FD (empty: all 0).
    std::vector<std::uint8_t> triangleKinds;
    std::vector<std::uint16_t> triangleP;
    std::vector<std::uint16_t> triangleM;
    std::vector<std::uint16_t> triangleN;
    std::uint8_t complexFill = 0x5A;  // the bytes of complex mapping data
    ModelTail tail;                   // FF FF and FF FD

    std::size_t vertexCount() const { return x.size(); }
    std::size_t faceCount() const { return faceA.size(); }
    std::size_t triangleCount() const { return triangleP.size(); }
};

struct ModelSection {
    std::string name;
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct EncodedModel {
    std::vector<std::uint8_t> bytes;
    std::vector<ModelSection> sections;  // in file order, footer and marker last
    std::size_t footerOffset = 0;

    // The named section; a zero-length section at the end when absent.
    ModelSection section(const std::string& name) const;
};

// False with the reason when the format cannot hold the record.
[[nodiscard]] bool EncodeModelFile(const ModelRecord& record, ModelFormat format, EncodedModel& out,
                                   std::string& error);
// The bytes alone; empty when the format cannot hold the record.
[[nodiscard]] std::vector<std::uint8_t> EncodeModel(const ModelRecord& record, ModelFormat format);

}  // namespace mrth::test
