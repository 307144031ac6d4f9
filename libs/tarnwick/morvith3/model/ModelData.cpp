// Choosing the decoder, loading from the models archive, and the encodings
// that all four model formats share.
#include "tarnwick/morvith3/model/ModelData.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/ModelFileCursor.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint8_t Marker = 0xFF;
constexpr std::uint8_t MarkerFd = 0xFD;
constexpr std::uint8_t MarkerFe = 0xFE;

// How a face reuses corners of the one before it. Apart from FullFace, each kind reads a single
// delta for the new third corner and takes the other two from the previous face.
enum FaceKind : std::int32_t {
    FullFace = 1,
    KeepFirstAndLast = 2,
    KeepSecond = 3,
    SwapFirstTwo = 4
};

bool inModelRange(std::int32_t value) {
    return value >= MinModelCoordinate && value <= MaxModelCoordinate;
}

// Groups whose refusal has been logged: a caller asks again every tick.
bool firstRefusalOf(std::int32_t group) {
    // The set lives as long as the process and insert reports whether the group was new, so each
    // group answers true once. The lock keeps simultaneous callers from corrupting the set.
    static std::mutex lock;
    static std::unordered_set<std::int32_t> logged;
    const std::lock_guard guard(lock);
    return logged.insert(group).second;
}

}  // namespace

std::shared_ptr<ModelData> ModelData::decode(std::span<const std::uint8_t> file,
                                             std::string& error) {
    auto data = std::make_shared<ModelData>();
    const std::size_t n = file.size();
    // The last two bytes name the format: 0xFF followed by 0xFD, 0xFE or 0xFF. Any other ending,
    // and a file shorter than two bytes, goes to the old format.
    const bool marked = n >= 2 && file[n - 2] == Marker;
    bool decoded = false;
    if (marked && file[n - 1] == MarkerFd) {
        decoded = data->decodeFormatFd(file, error);
    } else if (marked && file[n - 1] == MarkerFe) {
        decoded = data->decodeFormatFe(file, error);
    } else if (marked && file[n - 1] == Marker) {
        decoded = data->decodeFormatFf(file, error);
    } else {
        decoded = data->decodeOldFormat(file, error);
    }
    // A failed decode may have filled some arrays already; the object is dropped whole, and error
    // says why.
    return decoded ? data : nullptr;
}

// Null covers three cases alike: the file is not ready, it is empty, or it was refused. Only a
// refusal is logged.
std::shared_ptr<ModelData> ModelData::tryLoad(Archive& models, std::int32_t group) {
    std::shared_ptr<Buffer> file;
    if (models.getFile(file, group, 0, nullptr, false) != CacheResult::Ready || !file)
        return nullptr;
    const std::uint64_t length = file->remaining();
    if (length == 0) return nullptr;
    std::string error;
    // The span only points into the buffer, from its current position on; file keeps the bytes
    // alive during the decode.
    std::shared_ptr<ModelData> data =
        decode(std::span<const std::uint8_t>(file->data() + file->position(),
                                             static_cast<std::size_t>(length)),
               error);
    // The order of the tests matters: firstRefusalOf records the group, so it must be asked only
    // after a failure.
    if (!data && firstRefusalOf(group)) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Model %d refused: %s", group,
                                   error.c_str());
    }
    return data;
}

// The four formats come down to two layouts. The flag passed on picks the variant: Fe for the old
// layout, Fd for the new one.
bool ModelData::decodeOldFormat(std::span<const std::uint8_t> file, std::string& error) {
    return decodeOldLayout(file, false, error);
}

bool ModelData::decodeFormatFe(std::span<const std::uint8_t> file, std::string& error) {
    return decodeOldLayout(file, true, error);
}

bool ModelData::decodeFormatFf(std::span<const std::uint8_t> file, std::string& error) {
    return decodeNewLayout(file, false, error);
}

bool ModelData::decodeFormatFd(std::span<const std::uint8_t> file, std::string& error) {
    return decodeNewLayout(file, true, error);
}

// Must run before the section decoders, which write by index into arrays sized here. Whether an
// optional array exists also serves as a flag later: decodeVertices reads labels only if
// m_vertexLabels was made.
void ModelData::createCommonArrays(const ModelFooter& footer) {
    m_vertexCount = footer.vertexCount;
    m_faceCount = footer.faceCount;
    const auto vertices = static_cast<std::size_t>(footer.vertexCount);
    const auto faces = static_cast<std::size_t>(footer.faceCount);
    m_vertexX.assign(vertices, 0);
    m_vertexY.assign(vertices, 0);
    m_vertexZ.assign(vertices, 0);
    m_faceA.assign(faces, 0);
    m_faceB.assign(faces, 0);
    m_faceC.assign(faces, 0);
    if (footer.vertexLabels) m_vertexLabels = makeSharedVector<std::int32_t>(vertices);
    // Either each face gets a priority or the footer's single value holds for the whole model.
    if (footer.perFacePriorities()) {
        m_facePriorities = makeSharedVector<std::uint8_t>(faces);
    } else {
        m_priority = static_cast<std::uint8_t>(footer.priority);
    }
    if (footer.alphas) m_faceAlphas = makeSharedVector<std::uint8_t>(faces);
    if (footer.faceLabels) m_faceLabels = makeSharedVector<std::int32_t>(faces);
    if (footer.skins) {
        m_skinBones = makeSharedVector<std::vector<std::int32_t>>(vertices);
        m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(vertices);
    }
    m_faceColours = makeSharedVector<std::uint16_t>(faces);
}

bool ModelData::decodeVertexSections(const std::uint8_t* bytes, std::size_t footerStart,
                                     const ModelVertexSections& at, bool skins,
                                     std::string& error) {
    // The sections lie apart in the same bytes and are read side by side, so each has its own
    // cursor, and all of them end at the footer.
    ModelFileCursor flags(bytes, at.flags, footerStart);
    ModelFileCursor xs(bytes, at.x, footerStart);
    ModelFileCursor ys(bytes, at.y, footerStart);
    ModelFileCursor zs(bytes, at.z, footerStart);
    // The skins follow the labels in the same section.
    ModelFileCursor labelsAndSkins(bytes, at.labelsAndSkins, footerStart);
    // The vertices must come first: reading their labels leaves the cursor where the skins begin.
    if (!decodeVertices(flags, xs, ys, zs, &labelsAndSkins, error)) return false;
    return !skins || m_vertexCount == 0 || decodeSkins(labelsAndSkins, error);
}

bool ModelData::decodeVertices(ModelFileCursor& flags, ModelFileCursor& xs, ModelFileCursor& ys,
                               ModelFileCursor& zs, ModelFileCursor* labels, std::string& error) {
    // Coordinates are stored as differences from the previous vertex. A clear flag bit means no
    // difference was stored and the coordinate repeats: after (10, 0, 0), flag 6 with -5 and 3
    // gives (10, -5, 3).
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t* const label = m_vertexLabels ? m_vertexLabels->data() : nullptr;
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        const std::int32_t flag = flags.u8();
        if (flag & 1) x += xs.signedSmart();
        if (flag & 2) y += ys.signedSmart();
        if (flag & 4) z += zs.signedSmart();
        // Refused at once, so the running sums never leave the 32-bit range.
        if (!inModelRange(x) || !inModelRange(y) || !inModelRange(z)) {
            error = "vertex " + std::to_string(i) + " lies outside the model range";
            return false;
        }
        const auto v = static_cast<std::size_t>(i);
        m_vertexX[v] = x;
        m_vertexY[v] = y;
        m_vertexZ[v] = z;
        if (label != nullptr) label[v] = labels->u8();
    }
    // Overruns are checked once after the loop rather than at each read, so the arrays count only
    // when this returns true. The label cursor matters only if labels were read.
    if (flags.failed() || xs.failed() || ys.failed() || zs.failed() ||
        (labels != nullptr && label != nullptr && labels->failed())) {
        error = "vertex data run into the footer";
        return false;
    }
    return true;
}

// Each vertex has a count byte, then that many pairs of bone and weight: 2, 5, 200, 7, 55 gives
// bones {5, 7} and weights {200, 55}. A count of 0 leaves both lists empty.
bool ModelData::decodeSkins(ModelFileCursor& skins, std::string& error) {
    std::vector<std::vector<std::int32_t>>& bones = *m_skinBones;
    std::vector<std::vector<std::int32_t>>& weights = *m_skinWeights;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const auto count = static_cast<std::size_t>(skins.u8());
        // A count that could not be read must not size the lists; the check after the loop reports
        // the failure.
        if (skins.failed()) break;
        bones[v].resize(count);
        weights[v].resize(count);
        for (std::size_t j = 0; j < count; ++j) {
            bones[v][j] = skins.u8();
            weights[v][j] = skins.u8();
        }
    }
    if (skins.failed()) {
        error = "skin data run into the footer";
        return false;
    }
    return true;
}

// Unpacks a strip in which a, b and c carry over from face to face and deltas count from the last
// third corner. Deltas 4, 1, 1 for a full face give (4, 5, 6); with a delta of 1 each, the next
// three kinds in order give (4, 6, 7), (7, 6, 8) and (6, 7, 9).
bool ModelData::decodeFaceIndices(ModelFileCursor& kinds, ModelFileCursor& deltas,
                                  std::string& error) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t last = 0;
    // Unsigned, so that one comparison per corner also catches negative indices: -1 turns into
    // 4294967295.
    const auto vertices = static_cast<std::uint32_t>(m_vertexCount);
    for (std::int32_t i = 0; i < m_faceCount; ++i) {
        const auto f = static_cast<std::size_t>(i);
        switch (kinds.u8()) {
            case FullFace:
                a = last + deltas.signedSmart();
                b = a + deltas.signedSmart();
                c = b + deltas.signedSmart();
                break;
            case KeepFirstAndLast:
                // The old third corner has to be saved before c is overwritten on the next line.
                b = c;
                c = last + deltas.signedSmart();
                break;
            case KeepSecond:
                a = c;
                c = last + deltas.signedSmart();
                break;
            case SwapFirstTwo:
                std::swap(a, b);
                c = last + deltas.signedSmart();
                break;
            default:
                // The face keeps (0, 0, 0) and the strip goes on.
                if (vertices == 0) {
                    // Even the (0, 0, 0) left in place needs a vertex 0, so a model without
                    // vertices is refused.
                    error = "face " + std::to_string(i) + " names a vertex of a model without any";
                    return false;
                }
                // Skips the range check and the store; no delta was read, and the running corners
                // and last stay as they were.
                continue;
        }
        // Checked per face, so the running indices stay small.
        if (static_cast<std::uint32_t>(a) >= vertices ||
            static_cast<std::uint32_t>(b) >= vertices ||
            static_cast<std::uint32_t>(c) >= vertices) {
            error = "face " + std::to_string(i) + " names a vertex past the vertex count";
            return false;
        }
        // Moves on only with an accepted face, so the next delta starts from a valid index.
        last = c;
        m_faceA[f] = a;
        m_faceB[f] = b;
        m_faceC[f] = c;
    }
    if (kinds.failed() || deltas.failed()) {
        error = "face index data run into the footer";
        return false;
    }
    return true;
}

bool ModelData::checkTextureTriangles(std::string& error) const {
    const auto vertices = static_cast<std::uint32_t>(m_vertexCount);
    for (std::size_t t = 0; t < static_cast<std::size_t>(m_textureTriangleCount); ++t) {
        if (m_textureP[t] >= vertices || m_textureM[t] >= vertices || m_textureN[t] >= vertices) {
            error =
                "texture triangle " + std::to_string(t) + " names a vertex past the vertex count";
            return false;
        }
    }
    return true;
}

// With three triangles, 0 to 2 and NoTextureCoord pass. dropUnusedFaceArrays indexes the triangle
// arrays with these values, so it relies on this having succeeded.
bool ModelData::checkTextureCoords(std::string& error) const {
    if (!m_faceTextureCoords) return true;
    for (std::size_t f = 0; f < m_faceTextureCoords->size(); ++f) {
        const std::uint8_t coord = (*m_faceTextureCoords)[f];
        if (coord != NoTextureCoord && coord >= m_textureTriangleCount) {
            error = "face " + std::to_string(f) + " maps a texture triangle past their count";
            return false;
        }
    }
    return true;
}

// Releases per-face arrays that say nothing, so that later code can take a null pointer to mean
// none. For the render types it goes by the caller's anyFlat and does not look at the array.
void ModelData::dropUnusedFaceArrays(bool anyFlat) {
    if (m_faceTextureCoords) {
        std::vector<std::uint8_t>& coords = *m_faceTextureCoords;
        bool anyMapped = false;
        for (std::size_t f = 0; f < coords.size(); ++f) {
            const std::uint8_t t = coords[f];
            if (t == NoTextureCoord) continue;
            // A triangle of the face's own corners maps like none.
            if (m_textureP[t] == m_faceA[f] && m_textureM[t] == m_faceB[f] &&
                m_textureN[t] == m_faceC[f]) {
                // The corners must match in order: triangle (4, 5, 6) on face (4, 5, 6) is
                // cleared, but (5, 6, 4) still counts as a mapping.
                coords[f] = NoTextureCoord;
            } else {
                anyMapped = true;
            }
        }
        if (!anyMapped) m_faceTextureCoords.reset();
    }
    if (m_faceTextures) {
        bool anyTextured = false;
        // One textured face keeps the whole array; the others stay marked with NoTexture.
        for (const std::int16_t texture : *m_faceTextures) anyTextured |= texture != NoTexture;
        if (!anyTextured) m_faceTextures.reset();
    }
    if (!anyFlat) m_faceRenderTypes.reset();
}

}  // namespace mrth::tarnwick
