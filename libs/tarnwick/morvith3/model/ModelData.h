#pragma once
// A decoded, unlit model: vertices, triangles, per-face colours and
// attributes, texture-mapping triangles, animation labels and skin weights.
// Made from one model file (decode, tryLoad), then adjusted by the
// definitions and finally lit into a drawable Model.
//
// Owned arrays belong to the record and are copied with it; shared arrays
// are reference counted (atomically) and may be shared by copies, empty
// when absent. Normals, label groups and bounds are derived on demand and
// dropped whenever vertices move. A record is changed by one thread at a
// time (the logic thread); a cached one is never changed, callers copy it
// first.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::tarnwick {

class Archive;
class ModelFileCursor;
struct ModelDataSharing;
struct ModelFooter;
struct ModelVertexSections;

// A reference-counted array that copies of a record may share.
template <class T>
using SharedVector = std::shared_ptr<std::vector<T>>;

template <class T>
SharedVector<T> makeSharedVector(std::size_t size, T value = T{}) {
    return std::make_shared<std::vector<T>>(size, value);
}

// A copy of its own of a shared array; absent stays absent.
template <class T>
SharedVector<T> ownSharedCopy(const SharedVector<T>& source) {
    return source ? std::make_shared<std::vector<T>>(*source) : nullptr;
}

// Face render types.
inline constexpr std::uint8_t RenderGouraud = 0;
inline constexpr std::uint8_t RenderFlat = 1;
inline constexpr std::uint8_t RenderHidden = 2;
inline constexpr std::uint8_t RenderFlatBlack = 3;

// A face texture-coordinate index of none, and a face texture of none.
inline constexpr std::uint8_t NoTextureCoord = 255;
inline constexpr std::int16_t NoTexture = -1;

// Model coordinates are kept within 512 tiles of the model's origin.
inline constexpr std::int32_t MinModelCoordinate = -32768;
inline constexpr std::int32_t MaxModelCoordinate = 32767;

struct VertexNormal {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t count = 0;  // faces summed
};

struct FaceNormal {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// What the two newest formats keep after their texture data; nothing reads it.
struct ModelTailRecord {
    std::int32_t kind = 0;
    std::int32_t values[4] = {};
};

class ModelData final : public Renderable {
public:
    // Counts 0, every array absent, model height 1000.
    ModelData() = default;

    // One model file, decoder chosen by its last two bytes. Null when the
    // file does not hold a whole, consistent model, with the reason in error.
    [[nodiscard]] static std::shared_ptr<ModelData> decode(std::span<const std::uint8_t> file,
                                                           std::string& error);
    // File 0 of the group of the models archive. Empty while the file is
    // missing or still being fetched (it is then requested), when it is
    // empty, or when it is refused (logged once per group).
    [[nodiscard]] static std::shared_ptr<ModelData> tryLoad(Archive& models, std::int32_t group);

    std::shared_ptr<Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return true; }
    bool isDynamicObject() const override { return false; }

    // Lighting and what it derives (ModelData_Lighting.cpp).
    // Vertex and flat-face normals, once; nothing while vertexNormals exist.
    void calculateNormals();
    // Drops the normals and merged normals and the bounds.
    void invalidateNormals();
    // The x, z and bottom extents and the model height, once.
    void calculateBounds();
    // Sums the normals of vertices that coincide with vertices of other,
    // placed at (dx, dy, dz) from this model, into both models' merged
    // normals; with hide, and more than two such vertices, hides the faces
    // of both models that lie wholly on them.
    void mergeNormals(ModelData& other, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                      bool hide);
    // Fresh vertex and face label groups from the labels that exist.
    void buildLabelGroups();
    // The divisor unit of lighting: contrast × |light| / 256.
    static std::int32_t lightScale(std::int32_t contrast, std::int32_t lightX, std::int32_t lightY,
                                   std::int32_t lightZ);
    // A new lit model; this record keeps its normals and label groups.
    [[nodiscard]] std::shared_ptr<Model> light(std::int32_t ambient, std::int32_t contrast,
                                               std::int32_t lightX, std::int32_t lightY,
                                               std::int32_t lightZ);

    // Adjustments before lighting (ModelData_Operations.cpp). Every one that
    // moves vertices drops the normals and bounds; recolour and retexture
    // keep them.
    // One record from the parts (empty entries skipped): coinciding vertices
    // become one, vertices no face uses are left out.
    [[nodiscard]] static std::shared_ptr<ModelData> merge(
        std::span<const std::shared_ptr<const ModelData>> parts);
    // Copies the vertices, faces and texture triangles; colours, textures
    // and alpha are shared or copied as sharing says, the rest shared.
    [[nodiscard]] std::shared_ptr<ModelData> copy(const ModelDataSharing& sharing) const;
    // Render types of its own (hiding faces then leaves this record as it
    // is); everything else shared. No merged normals or skins.
    [[nodiscard]] std::shared_ptr<ModelData> copyWithOwnRenderTypes() const;
    // Own vertex heights bent to the ground; no normals, merged normals or skins.
    [[nodiscard]] std::shared_ptr<ModelData> copyContouredToGround(std::int32_t plane,
                                                                   std::int32_t x,
                                                                   std::int32_t height,
                                                                   std::int32_t z,
                                                                   std::int32_t limit) const;
    // Bends the heights to the terrain under the model placed at (x, z);
    // nothing when the footprint leaves the height map or the ground under
    // its corners is flat at height. A limit fades the bend out towards that
    // fraction (in 65536ths) of the model's height.
    void contourGround(std::int32_t plane, std::int32_t x, std::int32_t height, std::int32_t z,
                       std::int32_t limit);
    void rotateY45();
    void rotateY90();
    void rotateY180();
    void rotateY270();
    // Mirrors z and keeps every face front-facing.
    void mirror();
    void translate(std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // In 128ths, truncating toward zero.
    void resize(std::int32_t sx, std::int32_t sy, std::int32_t sz);
    // Compared as 16-bit values.
    void recolour(std::int32_t from, std::int32_t to);
    void retexture(std::int32_t from, std::int32_t to);

    std::int32_t m_vertexCount = 0;
    std::vector<std::int32_t> m_vertexX;
    std::vector<std::int32_t> m_vertexY;  // grows downwards: above the base is negative
    std::vector<std::int32_t> m_vertexZ;
    std::int32_t m_faceCount = 0;
    std::vector<std::int32_t> m_faceA;
    std::vector<std::int32_t> m_faceB;
    std::vector<std::int32_t> m_faceC;
    SharedVector<std::uint8_t> m_faceRenderTypes;    // absent: all gouraud
    SharedVector<std::uint8_t> m_facePriorities;     // absent: all m_priority
    SharedVector<std::uint8_t> m_faceAlphas;         // 0 opaque; 254, 255 special
    SharedVector<std::uint8_t> m_faceTextureCoords;  // 255: the face's own vertices
    SharedVector<std::uint16_t> m_faceColours;       // 16-bit HSL; always present
    SharedVector<std::int16_t> m_faceTextures;       // -1 untextured
    std::uint8_t m_priority = 0;
    std::int32_t m_textureTriangleCount = 0;
    std::vector<std::uint8_t> m_textureRenderTypes;  // 0 simple, 1..3 complex
    std::vector<std::uint16_t> m_textureP;
    std::vector<std::uint16_t> m_textureM;
    std::vector<std::uint16_t> m_textureN;
    SharedVector<FaceNormal> m_faceNormals;  // flat faces only
    SharedVector<VertexNormal> m_vertexNormals;
    // Lighting terms stored by callers that light the model later.
    std::int16_t m_ambient = 0;
    std::int16_t m_contrast = 0;
    SharedVector<std::vector<std::int32_t>> m_vertexGroups;  // per label, ascending vertices
    SharedVector<std::vector<std::int32_t>> m_faceGroups;
    SharedVector<std::int32_t> m_vertexLabels;  // 0..255
    SharedVector<std::int32_t> m_faceLabels;
    SharedVector<std::vector<std::int32_t>> m_skinBones;    // per vertex
    SharedVector<std::vector<std::int32_t>> m_skinWeights;  // per vertex, as the bones
    std::shared_ptr<ModelTailRecord> m_tailRecord;
    SharedVector<VertexNormal> m_mergedNormals;
    bool m_boundsValid = false;
    std::int32_t m_maxY = 0;
    std::int32_t m_minX = 0;
    std::int32_t m_maxX = 0;
    std::int32_t m_maxZ = 0;
    std::int32_t m_minZ = 0;

private:
    // The merged vertex at the part's vertex's position (merged positions
    // are distinct: the first found is the only one), appended when none
    // is; keys holds each merged vertex's VertexKey.
    std::int32_t findOrAddVertex(const ModelData& part, std::int32_t index,
                                 std::vector<std::uint32_t>& keys);

    // The four decoders (ModelData_OldFormats.cpp, ModelData_NewFormats.cpp);
    // false with the reason in error.
    bool decodeOldFormat(std::span<const std::uint8_t> file, std::string& error);
    bool decodeFormatFe(std::span<const std::uint8_t> file, std::string& error);
    bool decodeFormatFf(std::span<const std::uint8_t> file, std::string& error);
    bool decodeFormatFd(std::span<const std::uint8_t> file, std::string& error);
    // FF FE is the oldest layout with a vertex-label-and-skin section; FF FD
    // is FF FF with one.
    bool decodeOldLayout(std::span<const std::uint8_t> file, bool skinned, std::string& error);
    bool decodeNewLayout(std::span<const std::uint8_t> file, bool skinned, std::string& error);

    // The encodings every format shares.
    // The arrays every layout sizes or creates from its footer: vertices,
    // faces, vertex labels, priorities, alphas, face labels, skins, colours.
    void createCommonArrays(const ModelFooter& footer);
    // The vertices with their labels, then the skins, each section read
    // within the bytes before the footer.
    bool decodeVertexSections(const std::uint8_t* bytes, std::size_t footerStart,
                              const ModelVertexSections& at, bool skins, std::string& error);
    bool decodeVertices(ModelFileCursor& flags, ModelFileCursor& xs, ModelFileCursor& ys,
                        ModelFileCursor& zs, ModelFileCursor* labels, std::string& error);
    bool decodeSkins(ModelFileCursor& skins, std::string& error);
    bool decodeFaceIndices(ModelFileCursor& kinds, ModelFileCursor& deltas, std::string& error);
    bool checkTextureTriangles(std::string& error) const;
    bool checkTextureCoords(std::string& error) const;
    // The oldest layouts' clean-up of texture coordinates, textures and
    // render types left unused.
    void dropUnusedFaceArrays(bool anyFlat);
};

}  // namespace mrth::tarnwick
