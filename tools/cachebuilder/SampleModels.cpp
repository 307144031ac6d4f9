/*
 * Makes model records, the separate arrays of corners, colours and other attributes that a model
 * file is encoded from, either at random or as a regular grid. RandomModelRecord lays down
 * vertices first, then faces, then texture triangles and the optional per-face arrays, since the
 * later steps pick indices into what the earlier ones made. One generator runs through all the
 * helpers, so adding, dropping or moving a draw changes the models that existing seeds and model
 * ids give. GridModelRecord draws nothing and depends on its two sizes alone.
 */
#include "cachebuilder/SampleModels.h"

#include <algorithm>
#include <cmath>

namespace mrth::test {
namespace {

constexpr std::int32_t CoordinateLimit = 30000;
constexpr std::int32_t VertexStep = 200;
// Oldest layouts name at most 64 triangles from a face.
constexpr std::size_t OldMappedTriangles = 64;

// With every set no number is drawn, so one seed gives different values from here on than it does
// without every.
bool Coin(SeededRandom& random, bool every) {
    return every || random.below(2) == 0;
}

std::int32_t Step(SeededRandom& random, std::int32_t previous) {
    // below(401) gives 0 to 400, so the move is -200 to 200. From 29900 a move of 200 is clamped
    // to 30000.
    const auto delta = static_cast<std::int32_t>(random.below(2 * VertexStep + 1)) - VertexStep;
    return std::clamp(previous + delta, -CoordinateLimit, CoordinateLimit);
}

// Needs at least one vertex; RandomModelRecord makes three or more before it calls this.
std::int32_t AnyVertex(SeededRandom& random, std::size_t vertices) {
    return static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(vertices)));
}

void AddFace(ModelRecord& record, std::int32_t a, std::int32_t b, std::int32_t c) {
    record.faceA.push_back(a);
    record.faceB.push_back(b);
    record.faceC.push_back(c);
}

}  // namespace

ModelRecord RandomModelRecord(SeededRandom& random, ModelFormat format, const ModelShape& shape,
                              bool every) {
    // Two separate splits of the formats: Fe is both an old layout and skinned, Old is just the
    // first and Fd just the second.
    const bool oldLayout = format == ModelFormat::Old || format == ModelFormat::Fe;
    const bool skinned = format == ModelFormat::Fe || format == ModelFormat::Fd;
    const std::size_t vertices = std::max<std::size_t>(shape.vertices, 3);
    ModelRecord record;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    // The position carries over from vertex to vertex, a walk that starts at the origin, so
    // neighbours differ by at most VertexStep on each axis.
    for (std::size_t v = 0; v < vertices; ++v) {
        x = Step(random, x);
        y = Step(random, y);
        z = Step(random, z);
        record.x.push_back(x);
        record.y.push_back(y);
        record.z.push_back(z);
    }
    if (Coin(random, every))
        for (std::size_t v = 0; v < vertices; ++v)
            record.vertexLabels.push_back(static_cast<std::uint8_t>(random.below(20)));
    if (skinned && Coin(random, every)) {
        // Every vertex gets an entry, though it may be empty: each holds 0 to 3 pairs, the first
        // number below 64 and the second a full byte.
        record.skins.resize(vertices);
        for (auto& skin : record.skins)
            for (std::uint32_t j = random.below(4); j > 0; --j)
                skin.emplace_back(static_cast<std::uint8_t>(random.below(64)),
                                  static_cast<std::uint8_t>(random.below(256)));
    }

    // Strips: a new face, or one reusing an edge of the face before.
    for (std::size_t f = 0; f < shape.faces; ++f) {
        const std::int32_t fresh = AnyVertex(random, vertices);
        // The first face has no predecessor to share an edge with; after it, about one face in
        // four starts afresh.
        if (f == 0 || random.below(4) == 0) {
            AddFace(record, AnyVertex(random, vertices), AnyVertex(random, vertices), fresh);
            continue;
        }
        const std::int32_t a = record.faceA.back();
        const std::int32_t b = record.faceB.back();
        const std::int32_t c = record.faceC.back();
        // With a previous face (5, 9, 2) and fresh vertex 7, the three cases give (5, 2, 7), (2,
        // 9, 7) and (9, 5, 7).
        switch (random.below(3)) {
            case 0:
                AddFace(record, a, c, fresh);
                break;
            case 1:
                AddFace(record, c, b, fresh);
                break;
            default:
                AddFace(record, b, a, fresh);
                break;
        }
    }
    const std::size_t faces = record.faceCount();
    for (std::size_t f = 0; f < faces; ++f)
        record.colours.push_back(static_cast<std::uint16_t>(random.next()));

    // At most 255 triangles, so their indices end at 254 and the byte 255 stays free to mean no
    // triangle in textureCoords.
    const std::size_t triangles = std::min<std::size_t>(shape.triangles, 255);
    for (std::size_t t = 0; t < triangles; ++t) {
        record.triangleP.push_back(static_cast<std::uint16_t>(AnyVertex(random, vertices)));
        record.triangleM.push_back(static_cast<std::uint16_t>(AnyVertex(random, vertices)));
        record.triangleN.push_back(static_cast<std::uint16_t>(AnyVertex(random, vertices)));
        if (!oldLayout) record.triangleKinds.push_back(static_cast<std::uint8_t>(random.below(4)));
    }

    if (Coin(random, every))
        for (std::size_t f = 0; f < faces; ++f)
            record.renderTypes.push_back(
                static_cast<std::uint8_t>(random.below(oldLayout ? 2 : 4)));
    // Priorities are either one per face or a single value for the whole model, 0 to 10 both ways.
    if (Coin(random, every)) {
        for (std::size_t f = 0; f < faces; ++f)
            record.priorities.push_back(static_cast<std::uint8_t>(random.below(11)));
    } else {
        record.priority = static_cast<std::uint8_t>(random.below(11));
    }
    if (Coin(random, every)) {
        // Weighted to the ends of the range: 0 is listed twice, so about two faces in five get it.
        constexpr std::uint8_t Alphas[] = {0, 0, 100, 254, 255};
        for (std::size_t f = 0; f < faces; ++f) record.alphas.push_back(Alphas[random.below(5)]);
    }
    if (Coin(random, every))
        for (std::size_t f = 0; f < faces; ++f)
            record.faceLabels.push_back(static_cast<std::uint8_t>(random.below(20)));

    // Oldest layouts texture a face only through a triangle; the newer ones
    // also with none, or with no triangles at all.
    const std::size_t mappable = oldLayout ? std::min(triangles, OldMappedTriangles) : triangles;
    // An old layout without triangles gets no textures, and no coin is drawn for it. Past this
    // test, an old layout has at least one triangle to pick from.
    if ((mappable > 0 || !oldLayout) && Coin(random, every)) {
        for (std::size_t f = 0; f < faces; ++f) {
            const bool textured = random.below(3) != 0;
            record.textures.push_back(textured ? static_cast<std::int16_t>(random.below(500))
                                               : std::int16_t{-1});
            // 255 stays when the face is untextured or there are no triangles, and for about one
            // textured face in four in the newer layouts. An old layout gives each textured face a
            // triangle.
            std::uint8_t coord = 255;
            if (textured && mappable > 0 && (oldLayout || random.below(4) != 0))
                coord =
                    static_cast<std::uint8_t>(random.below(static_cast<std::uint32_t>(mappable)));
            record.textureCoords.push_back(coord);
            // Now and then a triangle of the face's own corners.
            if (coord != 255 && random.below(4) == 0) {
                // This replaces a triangle that earlier faces may have picked too; they then map
                // through the new corners. The index stays in range because coord was drawn below
                // mappable.
                record.triangleP[coord] = static_cast<std::uint16_t>(record.faceA[f]);
                record.triangleM[coord] = static_cast<std::uint16_t>(record.faceB[f]);
                record.triangleN[coord] = static_cast<std::uint16_t>(record.faceC[f]);
            }
        }
    }
    if (!oldLayout && Coin(random, every)) {
        // Drawn from 1 to 255, so a tail that is present has a kind other than 0.
        record.tail.kind = static_cast<std::uint8_t>(1 + random.below(255));
        record.tail.a = static_cast<std::uint16_t>(random.next());
        record.tail.b = static_cast<std::uint16_t>(random.next());
        record.tail.c = static_cast<std::uint16_t>(random.next());
        record.tail.d = static_cast<std::int32_t>(random.next());
    }
    return record;
}

ModelRecord GridModelRecord(std::uint32_t columns, std::uint32_t rows) {
    constexpr std::int32_t CellUnits = 16;
    ModelRecord record;
    // Vertices lie row by row, one more each way than there are cells. With 2 columns the stride
    // is 3, and the cell at row 0, column 1 gives the faces (1, 2, 4) and (4, 2, 5).
    const std::uint32_t stride = columns + 1;
    for (std::uint32_t row = 0; row <= rows; ++row) {
        for (std::uint32_t column = 0; column <= columns; ++column) {
            record.x.push_back(static_cast<std::int32_t>(column) * CellUnits);
            record.y.push_back(
                static_cast<std::int32_t>(40.0 * std::sin(column * 0.3) * std::cos(row * 0.2)));
            record.z.push_back(static_cast<std::int32_t>(row) * CellUnits);
            record.vertexLabels.push_back(static_cast<std::uint8_t>(row % 16));
        }
    }
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const auto corner = static_cast<std::int32_t>(row * stride + column);
            const auto next = static_cast<std::int32_t>(stride);
            AddFace(record, corner, corner + 1, corner + next);
            AddFace(record, corner + next, corner + 1, corner + next + 1);
            // Once for each of the cell's two faces, which keeps these arrays in step with the
            // corner arrays.
            for (int i = 0; i < 2; ++i) {
                record.colours.push_back(static_cast<std::uint16_t>((row * 7 + column) * 131));
                record.priorities.push_back(static_cast<std::uint8_t>(column % 4));
                record.alphas.push_back(static_cast<std::uint8_t>(column % 5 == 0 ? 100 : 0));
                record.faceLabels.push_back(static_cast<std::uint8_t>(row % 8));
            }
        }
    }
    return record;
}

std::vector<std::uint8_t> SampleModelFile(std::int32_t modelId) {
    // The id alone seeds the generator, so repeated calls for an id build the same model. Id 6
    // gives seed 47515 and format index 2.
    SeededRandom random(static_cast<std::uint64_t>(modelId) * 7919 + 1);
    const ModelFormat format = AllModelFormats[static_cast<std::size_t>(modelId) % 4];
    // The record has to be made and encoded for the same format, since the format decides which
    // arrays and ranges it uses.
    return EncodeModel(RandomModelRecord(random, format, {24, 36, 4}), format);
}

}  // namespace mrth::test
