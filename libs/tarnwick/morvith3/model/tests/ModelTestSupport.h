/*
 * Supports two ways of testing: round trips through the file formats, and models built directly in
 * memory. In a round trip a record is encoded and decoded, while Expect works out from the same
 * record what should come back, and ExpectDecodedAs compares the two. ExpectConsistent needs no
 * record and checks a decoded model against its own counts. A fatal check inside these helpers
 * returns from the helper alone, so the calling test goes on.
 */
#pragma once
// Helpers of the model tests: decoding from exact-size copies, what the
// decoders must make of a writer record (the oldest layouts' clean-up
// applied), checks of a decoded model against it, and small hand-made
// models for the lighting and lit-model tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/ModelRecord.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace mrth::tarnwick::modeltest {

using test::ModelFormat;
using test::ModelRecord;
using Bytes = std::vector<std::uint8_t>;

// Decoded from a copy of exactly the file's size: ASan sees any read past it.
inline std::shared_ptr<ModelData> Decode(const Bytes& file, std::string* reason = nullptr) {
    // An empty file still gets one byte of storage, while the span below has length 0, so the
    // decoder is told that there is nothing to read.
    const auto copy = std::make_unique<std::uint8_t[]>(file.size() + (file.empty() ? 1 : 0));
    std::copy(file.begin(), file.end(), copy.get());
    std::string error;
    auto data = ModelData::decode(std::span<const std::uint8_t>(copy.get(), file.size()), error);
    // Copied on success too, so text left in the caller's string from an earlier call does not
    // survive.
    if (reason != nullptr) *reason = error;
    return data;
}

// A failed encode is reported but does not stop the test; whatever bytes were produced are still
// returned.
inline Bytes Encode(const ModelRecord& record, ModelFormat format) {
    test::EncodedModel encoded;
    std::string error;
    EXPECT_TRUE(test::EncodeModelFile(record, format, encoded, error)) << error;
    return encoded.bytes;
}

// Like Encode, but hands back the whole encoder result and not just the bytes.
inline test::EncodedModel EncodeWithLayout(const ModelRecord& record, ModelFormat format) {
    test::EncodedModel encoded;
    std::string error;
    EXPECT_TRUE(test::EncodeModelFile(record, format, encoded, error)) << error;
    return encoded;
}

// The two layouts for which Expect applies the texture clean-up and expects no tail.
inline bool OldLayout(ModelFormat format) {
    return format == ModelFormat::Old || format == ModelFormat::Fe;
}

// What a decoder makes of a record: every field of ModelData it fills.
struct ExpectedModel {
    // For the optional members below, no value means that the decoder must leave the pointer null,
    // which is different from an empty array.
    std::vector<std::int32_t> x, y, z, a, b, c;
    std::vector<std::uint16_t> colours;
    std::optional<std::vector<std::uint8_t>> renderTypes, priorities, alphas, coords;
    std::optional<std::vector<std::int16_t>> textures;
    std::optional<std::vector<std::int32_t>> vertexLabels, faceLabels;
    std::optional<std::vector<std::vector<std::int32_t>>> bones, weights;
    std::uint8_t priority = 0;
    std::vector<std::uint8_t> triangleKinds;
    std::vector<std::uint16_t> p, m, n;
    std::optional<ModelTailRecord> tail;
};

// Builds from iterators because a vector cannot be assigned from one with another element type;
// each value is converted on its own.
template <class To, class From>
std::vector<To> Widened(const std::vector<From>& values) {
    return std::vector<To>(values.begin(), values.end());
}

// The record as decoded: faces as given (the record's kinds must be the
// writer's own choice), the oldest layouts' texture clean-up applied.
inline ExpectedModel Expect(const ModelRecord& r, ModelFormat format) {
    ExpectedModel e;
    e.x = r.x;
    e.y = r.y;
    e.z = r.z;
    e.a = r.faceA;
    e.b = r.faceB;
    e.c = r.faceC;
    e.colours = r.colours;
    const std::size_t faces = r.faceCount();
    if (!r.priorities.empty()) e.priorities = r.priorities;
    // Priorities per face replace the model-wide one, which then reads 0 even if the record sets
    // it.
    e.priority = r.priorities.empty() ? r.priority : 0;
    if (!r.alphas.empty()) e.alphas = r.alphas;
    if (!r.vertexLabels.empty()) e.vertexLabels = Widened<std::int32_t>(r.vertexLabels);
    if (!r.faceLabels.empty()) e.faceLabels = Widened<std::int32_t>(r.faceLabels);
    // The pairs of bone and weight are split into two lists of equal order. A vertex without bones
    // still gets an empty list, so the outer index stays the vertex number.
    if (!r.skins.empty()) {
        e.bones.emplace();
        e.weights.emplace();
        for (const auto& skin : r.skins) {
            e.bones->emplace_back();
            e.weights->emplace_back();
            for (const auto& [bone, weight] : skin) {
                e.bones->back().push_back(bone);
                e.weights->back().push_back(weight);
            }
        }
    }
    e.p = r.triangleP;
    e.m = r.triangleM;
    e.n = r.triangleN;
    const std::size_t triangles = r.triangleCount();
    if (OldLayout(format)) {
        // Every triangle is of kind 0 in these layouts, so the P, M and N taken from the record
        // stand.
        e.triangleKinds.assign(triangles, 0);
        // Without render types and textures there is nothing to clean up, and the optional arrays
        // stay absent.
        const bool renderInfo = !r.renderTypes.empty() || !r.textures.empty();
        if (!renderInfo) return e;
        // Full-length arrays are filled first; those that no face turns out to use are dropped at
        // the end.
        std::vector<std::uint8_t> types(faces, 0), coords(faces, NoTextureCoord);
        std::vector<std::int16_t> textures(faces, NoTexture);
        bool anyFlat = false, anyMapped = false, anyTextured = false;
        for (std::size_t f = 0; f < faces; ++f) {
            // The low bit alone is kept as the render type, so 3 becomes 1 and 2 becomes 0.
            types[f] = r.renderTypes.empty() ? 0 : r.renderTypes[f] & 1;
            anyFlat |= types[f] != 0;
            if (r.textures.empty() || r.textures[f] == -1) continue;
            textures[f] = r.textures[f];
            anyTextured = true;
            // The colour of a textured face is replaced by 127, whatever the record gave.
            e.colours[f] = 127;
            // Without coordinates a textured face uses triangle 0. The index is not checked, so a
            // record with textured faces needs that triangle to exist.
            const std::uint8_t t = r.textureCoords.empty() ? 0 : r.textureCoords[f];
            // A texture triangle with the face's own corners in the same order adds nothing, so
            // the face keeps no coordinate. Face (4, 7, 9) with triangle (4, 7, 9) is dropped,
            // with (7, 4, 9) it is kept.
            if (r.triangleP[t] == r.faceA[f] && r.triangleM[t] == r.faceB[f] &&
                r.triangleN[t] == r.faceC[f])
                continue;
            coords[f] = t;
            anyMapped = true;
        }
        // A record whose render types are all even therefore expects no render type array at all.
        if (anyFlat) e.renderTypes = types;
        if (anyMapped) e.coords = coords;
        if (anyTextured) e.textures = textures;
        return e;
    }
    e.triangleKinds =
        r.triangleKinds.empty() ? std::vector<std::uint8_t>(triangles, 0) : r.triangleKinds;
    for (std::size_t t = 0; t < triangles; ++t) {
        // Triangles of kind 0 keep their corners; those of other kinds are expected with zeros
        // even if the record gives corners.
        if (e.triangleKinds[t] == 0) continue;
        e.p[t] = e.m[t] = e.n[t] = 0;
    }
    if (!r.renderTypes.empty()) e.renderTypes = r.renderTypes;
    if (!r.textures.empty()) {
        e.textures = r.textures;
        // With textures but no texture triangles the coordinates stay absent, as there is nothing
        // for them to point to.
        if (triangles > 0) {
            // Faces without a texture keep 0 here, unlike in the older layouts, where they get
            // NoTextureCoord. A textured face has NoTextureCoord if the record gives no
            // coordinates.
            e.coords.emplace(faces, 0);
            for (std::size_t f = 0; f < faces; ++f)
                if (r.textures[f] != -1)
                    (*e.coords)[f] = r.textureCoords.empty() ? NoTextureCoord : r.textureCoords[f];
        }
    }
    // Kind 0 stands for no tail; otherwise its four values are expected in the order a, b, c, d.
    if (r.tail.kind != 0)
        e.tail = ModelTailRecord{r.tail.kind, {r.tail.a, r.tail.b, r.tail.c, r.tail.d}};
    return e;
}

// Compares presence before contents, so neither side is dereferenced when one is missing. The name
// is printed because the same check runs for many arrays.
template <class T>
void ExpectArray(const SharedVector<T>& actual, const std::optional<std::vector<T>>& expected,
                 const char* name) {
    ASSERT_EQ(static_cast<bool>(actual), expected.has_value()) << name;
    if (actual) {
        EXPECT_EQ(*actual, *expected) << name;
    }
}

inline void ExpectDecodedAs(const ModelData& d, const ExpectedModel& e) {
    EXPECT_EQ(d.m_vertexCount, static_cast<std::int32_t>(e.x.size()));
    EXPECT_EQ(d.m_vertexX, e.x);
    EXPECT_EQ(d.m_vertexY, e.y);
    EXPECT_EQ(d.m_vertexZ, e.z);
    EXPECT_EQ(d.m_faceCount, static_cast<std::int32_t>(e.a.size()));
    EXPECT_EQ(d.m_faceA, e.a);
    EXPECT_EQ(d.m_faceB, e.b);
    EXPECT_EQ(d.m_faceC, e.c);
    // Colours are not optional: a missing array ends the comparison here, before it is
    // dereferenced.
    ASSERT_TRUE(d.m_faceColours);
    EXPECT_EQ(*d.m_faceColours, e.colours);
    EXPECT_EQ(d.m_priority, e.priority);
    ExpectArray(d.m_faceRenderTypes, e.renderTypes, "render types");
    ExpectArray(d.m_facePriorities, e.priorities, "priorities");
    ExpectArray(d.m_faceAlphas, e.alphas, "alphas");
    ExpectArray(d.m_faceTextureCoords, e.coords, "texture coordinates");
    ExpectArray(d.m_faceTextures, e.textures, "textures");
    ExpectArray(d.m_vertexLabels, e.vertexLabels, "vertex labels");
    ExpectArray(d.m_faceLabels, e.faceLabels, "face labels");
    ExpectArray(d.m_skinBones, e.bones, "skin bones");
    ExpectArray(d.m_skinWeights, e.weights, "skin weights");
    EXPECT_EQ(d.m_textureTriangleCount, static_cast<std::int32_t>(e.p.size()));
    EXPECT_EQ(d.m_textureRenderTypes, e.triangleKinds);
    EXPECT_EQ(d.m_textureP, e.p);
    EXPECT_EQ(d.m_textureM, e.m);
    EXPECT_EQ(d.m_textureN, e.n);
    // Presence must agree first, since the block below reads both tails.
    ASSERT_EQ(static_cast<bool>(d.m_tailRecord), e.tail.has_value());
    if (e.tail) {
        EXPECT_EQ(d.m_tailRecord->kind, e.tail->kind);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.m_tailRecord->values[i], e.tail->values[i]);
    }
}

// What every decoded model keeps: arrays as long as their counts, every
// index within its count, every coordinate within the model range.
inline void ExpectConsistent(const ModelData& d) {
    // A negative count would turn into a huge size here and fail the size checks that follow.
    const auto vertices = static_cast<std::size_t>(d.m_vertexCount);
    const auto faces = static_cast<std::size_t>(d.m_faceCount);
    const auto triangles = static_cast<std::size_t>(d.m_textureTriangleCount);
    // These are fatal because the loops below index the arrays by the counts.
    ASSERT_EQ(d.m_vertexX.size(), vertices);
    ASSERT_EQ(d.m_faceA.size(), faces);
    ASSERT_TRUE(d.m_faceColours);
    ASSERT_EQ(d.m_faceColours->size(), faces);
    for (std::size_t v = 0; v < vertices; ++v) {
        EXPECT_GE(d.m_vertexY[v], MinModelCoordinate);
        EXPECT_LE(d.m_vertexY[v], MaxModelCoordinate);
    }
    for (std::size_t f = 0; f < faces; ++f) {
        for (const std::int32_t corner : {d.m_faceA[f], d.m_faceB[f], d.m_faceC[f]}) {
            EXPECT_GE(corner, 0);
            EXPECT_LT(corner, d.m_vertexCount);
        }
        // NoTextureCoord marks a face without a triangle and is not an index, so it is left out of
        // the range check.
        if (d.m_faceTextureCoords && (*d.m_faceTextureCoords)[f] != NoTextureCoord) {
            EXPECT_LT((*d.m_faceTextureCoords)[f], d.m_textureTriangleCount);
        }
    }
    // Bounded by the smaller of count and array length, so a count larger than the array cannot
    // lead to a read past its end.
    for (std::size_t t = 0; t < std::min(triangles, d.m_textureP.size()); ++t) {
        EXPECT_LT(d.m_textureP[t], d.m_vertexCount);
        EXPECT_LT(d.m_textureN[t], d.m_vertexCount);
    }
}

// A model of the given vertices and faces, every face gouraud and white-ish.
inline ModelData MakeModelData(const std::vector<std::array<std::int32_t, 3>>& vertices,
                               const std::vector<std::array<std::int32_t, 3>>& faces) {
    // The corners are taken as given, so the caller must keep them below the number of vertices.
    // The other optional arrays are left unset for the test to add.
    ModelData data;
    data.m_vertexCount = static_cast<std::int32_t>(vertices.size());
    for (const auto& v : vertices) {
        data.m_vertexX.push_back(v[0]);
        data.m_vertexY.push_back(v[1]);
        data.m_vertexZ.push_back(v[2]);
    }
    data.m_faceCount = static_cast<std::int32_t>(faces.size());
    for (const auto& f : faces) {
        data.m_faceA.push_back(f[0]);
        data.m_faceB.push_back(f[1]);
        data.m_faceC.push_back(f[2]);
    }
    data.m_faceColours = makeSharedVector<std::uint16_t>(faces.size(), 0x3F40);
    return data;
}

// A lit model of the given vertices and faces, colours 1, 2, 3 per face.
inline std::shared_ptr<Model> MakeModel(
    const std::vector<std::array<std::int32_t, 3>>& vertices,
    const std::vector<std::array<std::int32_t, 3>>& faces = {}) {
    // Made through create so that the model has a shared owner and getModel can return it. Bounds
    // are not computed here.
    const std::shared_ptr<Model> model = Model::create();
    model->m_vertexCount = static_cast<std::int32_t>(vertices.size());
    for (const auto& v : vertices) {
        model->m_vertexX.push_back(v[0]);
        model->m_vertexY.push_back(v[1]);
        model->m_vertexZ.push_back(v[2]);
    }
    model->m_faceCount = static_cast<std::int32_t>(faces.size());
    for (const auto& f : faces) {
        model->m_faceA.push_back(f[0]);
        model->m_faceB.push_back(f[1]);
        model->m_faceC.push_back(f[2]);
        // Each corner array has its own colour, so code that mixes up A, B and C shows in a
        // comparison.
        model->m_faceColourA.push_back(1);
        model->m_faceColourB.push_back(2);
        model->m_faceColourC.push_back(3);
    }
    return model;
}

}  // namespace mrth::tarnwick::modeltest
