/*
 * Checks what the model decoder makes of valid bytes and how it refuses damaged ones. The usual
 * path starts from a ModelRecord, often the small strip changed for the case, goes through the
 * test encoder to bytes, and then through Decode to model data whose arrays are compared.
 * EncodeWithLayout also reports where the sections and the footer lie, so a test can patch chosen
 * bytes between encoding and decoding. Those offsets describe the bytes as encoded and go stale
 * once bytes are inserted. The malformed-file tests need ASan to notice a read outside the buffer.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cachebuilder/Corruptions.h"
#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/model/tests/ModelTestSupport.h"

namespace mrth::tarnwick::modeltest {
namespace {

using test::AllModelFormats;
using test::ModelFormatName;

// A small valid record: a strip of three faces over five vertices.
ModelRecord Strip() {
    // The optional arrays stay empty, so a test adds just those it is about. Other tests lean on
    // these sizes: vertex 4 is the last valid index, 5 the first invalid one, and an array given
    // per face needs three entries.
    ModelRecord r;
    r.x = {0, 100, 100, 0, 50};
    r.y = {0, 0, -80, -80, -120};
    r.z = {0, 0, 20, 20, 60};
    r.faceA = {0, 0, 2};
    r.faceB = {1, 2, 3};
    r.faceC = {2, 3, 4};
    r.colours = {0x1234, 0x2345, 0x3456};
    return r;
}

// Stores the low 16 bits with the high byte first, so 60000 (0xEA60) becomes EA 60, and drops
// higher bits. The checked at() makes a wrong offset throw instead of writing past the buffer.
void PutU16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

// Offsets of footer fields from the footer's start, by format.
std::size_t FaceDataLengthField(ModelFormat format) {
    switch (format) {
        case ModelFormat::Old:
            // These two bytes are also the last two of the oldest footer, and so of the file.
            // Patching them can therefore change which decoder is chosen.
            return 16;
        case ModelFormat::Fe:
            return 17;
        case ModelFormat::Ff:
            return 17;
        case ModelFormat::Fd:
            return 18;
    }
    // Reached just for a value outside the enumerators; without a return the function would run
    // off its end, which is undefined behaviour.
    return 0;
}

// The offset of the x length, counted from the footer's start as above. The y length follows two
// bytes later, which the delta test relies on.
std::size_t XLengthField(ModelFormat format) {
    return format == ModelFormat::Old ? 10 : format == ModelFormat::Fd ? 12 : 11;
}

TEST(ModelDecode, RandomRecordsOfEveryFormatDecodeBack) {
    // The fixed seed makes a failure repeatable. One generator runs through all formats, so
    // changing the rounds or the draws of one format also changes the records of those after it.
    test::SeededRandom random(5601);
    for (const ModelFormat format : AllModelFormats) {
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(std::string(ModelFormatName(format)) + " round " + std::to_string(round));
            // The added 3 keeps the first size from dropping below three, while the other two have
            // no such floor.
            const test::ModelShape shape{3 + random.below(60), random.below(80), random.below(12)};
            // The last argument is true for rounds 0, 5, 10 and so on, 12 of the 60 rounds of a
            // format.
            const ModelRecord record = RandomModelRecord(random, format, shape, round % 5 == 0);
            std::string reason;
            const auto data = Decode(Encode(record, format), &reason);
            ASSERT_TRUE(data) << reason;
            // The expectation is built from the record and the format together, because the same
            // record need not come back alike from two formats: the edge cases below show colours
            // and texture coordinates that change on the way.
            ExpectDecodedAs(*data, Expect(record, format));
        }
    }
}

TEST(ModelDecode, TheLastTwoBytesChooseTheDecoder) {
    // Face data of a chosen length: kind-1 faces of three one-byte deltas,
    // then kind-2 faces of one.
    const auto withFaceData = [](std::size_t length) {
        ModelRecord r = Strip();
        // Splits the wanted length into threes. For 0x00FE, 254 bytes, that gives 84 kind-1 faces
        // for 252 bytes and two kind-2 faces for the rest, 86 faces together.
        r.faceA.assign(length / 3, 0);
        r.faceB.assign(length / 3, 1);
        r.faceC.assign(length / 3, 2);
        r.faceKinds.assign(length / 3, 1);
        for (std::size_t i = 0; i < length % 3; ++i) {
            r.faceA.push_back(0);
            // A kind-2 face keeps A and takes the previous C as its B, so just C needs a delta.
            // The indices 0, 2, 2 follow from the face before, whose C is 2.
            r.faceB.push_back(2);
            r.faceC.push_back(2);
            r.faceKinds.push_back(2);
        }
        // Strip's three colours no longer match the number of faces, so the array is refilled at
        // the new size.
        r.colours.assign(r.faceA.size(), 7);
        return r;
    };
    struct Case {
        const char* name;
        std::size_t faceData;  // the oldest footer ends with this length
        std::uint8_t last[2];
    };
    // Both endings hold half of a marker: 00 FE has the last byte of FF FE, and FE FF has the last
    // byte of FF FF. A decoder choice that looked at the final byte alone would go wrong here.
    const Case cases[] = {{"... 00 FE", 0x00FE, {0x00, 0xFE}}, {"... FE FF", 0xFEFF, {0xFE, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelRecord record = withFaceData(c.faceData);
        const test::EncodedModel encoded = EncodeWithLayout(record, ModelFormat::Old);
        // These assertions check the set-up first: unless the length really lands in the final two
        // bytes, the decode below would say nothing about the choice of decoder.
        ASSERT_EQ(encoded.section("faceData").length, c.faceData);
        ASSERT_EQ(encoded.bytes[encoded.bytes.size() - 2], c.last[0]);
        ASSERT_EQ(encoded.bytes.back(), c.last[1]);
        const auto data = Decode(encoded.bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_faceCount, static_cast<std::int32_t>(record.faceCount()));
        // The last face comes out right just if the deltas of the faces before it were read in
        // step.
        EXPECT_EQ(data->m_faceC.back(), 2);
    }
    // ... FF FD: the newest decoder, which knows skins.
    ModelRecord skinned = Strip();
    // One list of bone and weight pairs per vertex: vertex 0 hangs on bone 1 with weight 2, the
    // other four on none.
    skinned.skins = {{{1, 2}}, {}, {}, {}, {}};
    const auto data = Decode(Encode(skinned, ModelFormat::Fd));
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->m_skinBones);
    EXPECT_EQ((*data->m_skinBones)[0], std::vector<std::int32_t>{1});
}

TEST(ModelDecode, FaceDataLength65535IsNoneInFfFeAndALengthInTheNewer) {
    // Faces of kind 0 read no data: with the length patched to 65535, FF FE
    // reads it as 0 and the colours follow the alphas. In the oldest format
    // the length is the file's last two bytes: FF FF hands the file to the
    // FF FF decoder, whose footer it does not fit.
    ModelRecord record = Strip();
    record.faceKinds = {0, 0, 0};
    record.alphas = {1, 2, 3};
    for (const ModelFormat format : AllModelFormats) {
        SCOPED_TRACE(ModelFormatName(format));
        test::EncodedModel encoded = EncodeWithLayout(record, format);
        ASSERT_EQ(encoded.section("faceData").length, 0u);
        // Just the length field changes; the section itself stays empty, so a decoder that
        // believes the field looks for 65535 bytes that are not there.
        PutU16(encoded.bytes, encoded.footerOffset + FaceDataLengthField(format), 65535);
        std::string reason;
        const auto data = Decode(encoded.bytes, &reason);
        if (format == ModelFormat::Fe) {
            ASSERT_TRUE(data) << reason;
            EXPECT_EQ(*data->m_faceColours, record.colours);
            EXPECT_EQ(*data->m_faceAlphas, record.alphas);
            // Faces of kind 0 leave their indices at 0, so Strip's own indices do not come back.
            EXPECT_EQ(data->m_faceA, (std::vector<std::int32_t>{0, 0, 0}));
        } else {
            // The same reason has two causes. The oldest format is handed to another decoder,
            // while FF FF and FF FD take 65535 as a real length that runs past the footer.
            EXPECT_FALSE(data);
            EXPECT_EQ(reason, "sections pass the footer");
        }
    }
    // In FF FF a section of 65535 bytes is one: 21845 faces of three one-byte deltas.
    ModelRecord big = Strip();
    big.faceA.assign(21845, 0);
    big.faceB.assign(21845, 1);
    big.faceC.assign(21845, 2);
    big.faceKinds.assign(21845, 1);
    big.colours.assign(21845, 9);
    const test::EncodedModel encoded = EncodeWithLayout(big, ModelFormat::Ff);
    // 21845 × 3 is 65535, the largest length that two bytes can hold, so one more such face would
    // not fit the field.
    ASSERT_EQ(encoded.section("faceData").length, 65535u);
    const auto data = Decode(encoded.bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_faceCount, 21845);
    EXPECT_EQ(data->m_faceC.back(), 2);
}

TEST(ModelDecode, EdgeCasesOfTheFormats) {
    // A case changes a fresh strip, may then patch or inspect the encoded bytes, and finally
    // checks the decoded data. An ASSERT inside one of these lambdas leaves that lambda alone; the
    // loop below carries on with the next step.
    struct Case {
        const char* name;
        ModelFormat format;
        std::function<void(ModelRecord&)> build;
        std::function<void(test::EncodedModel&)> patch;
        std::function<void(const ModelData&)> check;
    };
    const Case cases[] = {
        {"render-info flag 2 is no section", ModelFormat::Old, [](ModelRecord&) {},
         [](test::EncodedModel& e) { e.bytes[e.footerOffset + 5] = 2; },
         [](const ModelData& d) {
             // The faces stay plain although the footer byte is set, and the first colour still
             // reads 0x1234, so the colours are still found in their place.
             EXPECT_FALSE(d.m_faceRenderTypes);
             EXPECT_FALSE(d.m_faceTextures);
             EXPECT_FALSE(d.m_faceTextureCoords);
             EXPECT_EQ((*d.m_faceColours)[0], 0x1234);
         }},
        {"no flat face, no render types", ModelFormat::Old,
         [](ModelRecord& r) {
             r.renderTypes = {0, 0, 0};
             r.textures = {-1, 55, -1};
             r.textureCoords = {255, 0, 255};
             // Face 1 is (0, 2, 3) but its texture triangle is (4, 0, 1). Since the two differ,
             // the mapping has to survive decoding.
             r.triangleP = {4};
             r.triangleM = {0};
             r.triangleN = {1};
         },
         nullptr,
         [](const ModelData& d) {
             EXPECT_FALSE(d.m_faceRenderTypes);
             ASSERT_TRUE(d.m_faceTextures);
             EXPECT_EQ((*d.m_faceTextures)[1], 55);
             // In this format a textured face comes back with colour 127, not with the 0x2345 that
             // Strip gave it.
             EXPECT_EQ((*d.m_faceColours)[1], 127);
             ASSERT_TRUE(d.m_faceTextureCoords);
             EXPECT_EQ(*d.m_faceTextureCoords, (std::vector<std::uint8_t>{255, 0, 255}));
         }},
        {"textures on their own vertices", ModelFormat::Fe,
         [](ModelRecord& r) {
             r.textures = {9, -1, 11};
             r.textureCoords = {0, 255, 1};
             // Triangle 0 is (0, 1, 2) and triangle 1 is (2, 3, 4), exactly the vertices of faces
             // 0 and 2 that use them. The mapping then says nothing new, and the decoded data has
             // no coordinates at all.
             r.triangleP = {0, 2};
             r.triangleM = {1, 3};
             r.triangleN = {2, 4};
         },
         nullptr,
         [](const ModelData& d) {
             EXPECT_FALSE(d.m_faceTextureCoords);
             ASSERT_TRUE(d.m_faceTextures);
             EXPECT_EQ(*d.m_faceTextures, (std::vector<std::int16_t>{9, -1, 11}));
         }},
        {"FF FF texture flag without triangles", ModelFormat::Ff,
         [](ModelRecord& r) {
             r.textures = {3, -1, 4};
         },
         nullptr,
         [](const ModelData& d) {
             ASSERT_TRUE(d.m_faceTextures);
             EXPECT_FALSE(d.m_faceTextureCoords);
         }},
        {"FF FF texture value 0 and coordinate byte 0", ModelFormat::Ff,
         [](ModelRecord& r) {
             // Face 0 has no texture and gets coordinate 0, because that is what this format
             // decodes to for such a face; 255 here would not come back.
             r.textures = {-1, 6, 7};
             r.textureCoords = {0, 255, 0};
             r.triangleP = {0};
             r.triangleM = {1};
             r.triangleN = {3};
         },
         [](test::EncodedModel& e) {
             const test::ModelSection ids = e.section("textureIds");
             // Texture -1 of face 0 is stored as two zero bytes.
             EXPECT_EQ(e.bytes[ids.offset], 0);
             EXPECT_EQ(e.bytes[ids.offset + 1], 0);
             const test::ModelSection coords = e.section("textureCoords");
             ASSERT_EQ(coords.length, 2u);  // none for the untextured face
             // Coordinates are stored one higher in a byte: 255 of face 1 wraps to 0, and 0 of
             // face 2 becomes 1.
             EXPECT_EQ(e.bytes[coords.offset], 0);
             EXPECT_EQ(e.bytes[coords.offset + 1], 1);
         },
         [](const ModelData& d) {
             EXPECT_EQ(*d.m_faceTextures, (std::vector<std::int16_t>{-1, 6, 7}));
             EXPECT_EQ(*d.m_faceTextureCoords, (std::vector<std::uint8_t>{0, 255, 0}));
         }},
        {"kinds 0, 2, 0 with the tail after 19 bytes", ModelFormat::Ff,
         [](ModelRecord& r) {
             r.triangleKinds = {0, 2, 0};
             // The middle triangle is given as (4, 4, 4) to show that a kind-2 triangle does not
             // keep these indices: it decodes to zeros, while its neighbours keep theirs.
             r.triangleP = {1, 4, 3};
             r.triangleM = {2, 4, 4};
             r.triangleN = {3, 4, 0};
             r.tail = {7, 0x0102, 0x0304, 0x0506, -2};
         },
         [](test::EncodedModel& e) {
             // Two simple triangles take six bytes each, and the single kind-2 triangle takes 19
             // in a section of its own. The tail is found just if those 19 bytes are stepped over
             // exactly.
             EXPECT_EQ(e.section("textureTriangles").length, 12u);
             EXPECT_EQ(e.section("complexMappings").length, 19u);
             EXPECT_EQ(e.section("tail").length, 11u);
         },
         [](const ModelData& d) {
             EXPECT_EQ(d.m_textureP, (std::vector<std::uint16_t>{1, 0, 3}));
             EXPECT_EQ(d.m_textureM, (std::vector<std::uint16_t>{2, 0, 4}));
             EXPECT_EQ(d.m_textureN, (std::vector<std::uint16_t>{3, 0, 0}));
             ASSERT_TRUE(d.m_tailRecord);
             EXPECT_EQ(d.m_tailRecord->kind, 7);
             EXPECT_EQ(d.m_tailRecord->values[2], 0x0506);
             EXPECT_EQ(d.m_tailRecord->values[3], -2);
         }},
        {"tail byte 0", ModelFormat::Fd, [](ModelRecord&) {}, nullptr,
         [](const ModelData& d) { EXPECT_FALSE(d.m_tailRecord); }},
        {"FF FE skins without labels", ModelFormat::Fe,
         [](ModelRecord& r) {
             r.skins = {{{3, 200}}, {}, {{1, 1}, {2, 2}}, {}, {{9, 90}}};
         },
         [](test::EncodedModel& e) {
             // The section starts with the first vertex's count byte.
             const test::ModelSection section = e.section("vertexLabels");
             EXPECT_EQ(e.bytes[section.offset], 1);
             // Five count bytes, one per vertex, and two bytes for each of the four pairs make 13.
             EXPECT_EQ(section.length, 5u + 2u * 4u);
         },
         [](const ModelData& d) {
             // The section is named for labels but holds skins here, so its presence must not
             // produce labels.
             EXPECT_FALSE(d.m_vertexLabels);
             EXPECT_EQ((*d.m_skinBones)[2], (std::vector<std::int32_t>{1, 2}));
             EXPECT_EQ((*d.m_skinWeights)[4], std::vector<std::int32_t>{90});
         }},
        {"FF FD skins (3, 200), (5, 55)", ModelFormat::Fd,
         [](ModelRecord& r) {
             r.vertexLabels = {1, 2, 3, 4, 5};
             r.skins = {{{3, 200}, {5, 55}}, {}, {}, {}, {}};
         },
         nullptr,
         [](const ModelData& d) {
             EXPECT_EQ(*d.m_vertexLabels, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
             EXPECT_EQ((*d.m_skinBones)[0], (std::vector<std::int32_t>{3, 5}));
             EXPECT_EQ((*d.m_skinWeights)[0], (std::vector<std::int32_t>{200, 55}));
             // A vertex without bones has an empty list, which keeps the outer list indexable by
             // vertex.
             EXPECT_TRUE((*d.m_skinBones)[1].empty());
         }},
        {"a kind-0 face between kind-2 faces", ModelFormat::Old,
         [](ModelRecord& r) {
             // The 9s lie past the five vertices yet do no harm, since a kind-0 face writes no
             // indices. The face after it continues from face 1, not from the zeros: A stays 0, B
             // is the earlier C, 3, and C is 4.
             r.faceA = {0, 0, 9, 0};
             r.faceB = {1, 2, 9, 3};
             r.faceC = {2, 3, 9, 4};
             r.faceKinds = {1, 2, 0, 2};
             r.colours.assign(4, 5);
         },
         nullptr,
         [](const ModelData& d) {
             EXPECT_EQ(d.m_faceA, (std::vector<std::int32_t>{0, 0, 0, 0}));
             EXPECT_EQ(d.m_faceB, (std::vector<std::int32_t>{1, 2, 0, 3}));
             EXPECT_EQ(d.m_faceC, (std::vector<std::int32_t>{2, 3, 0, 4}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRecord record = Strip();
        c.build(record);
        test::EncodedModel encoded = EncodeWithLayout(record, c.format);
        // A null entry makes an empty std::function, which throws when called, so it has to be
        // tested first.
        if (c.patch) c.patch(encoded);
        std::string reason;
        const auto data = Decode(encoded.bytes, &reason);
        // Ends the whole test, since the check needs data; the cases after a refused one do not
        // run.
        ASSERT_TRUE(data) << reason;
        c.check(*data);
    }
}

TEST(ModelDecode, DeltaBytesGiveTheirValues) {
    struct Case {
        std::int32_t x;
        Bytes bytes;
    };
    // One byte holds the value plus 64 and covers -64 to 63. Two bytes hold it plus 0xC000, so 64
    // gives C0 40, and their set top bit tells them from a single byte. A 0 takes no byte because
    // the vertex flags leave it out.
    const Case cases[] = {{0, {}},
                          {-64, {0x00}},
                          {63, {0x7F}},
                          {-16384, {0x80, 0x00}},
                          {16383, {0xFF, 0xFF}},
                          {64, {0xC0, 0x40}},
                          {-65, {0xBF, 0xBF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ModelRecord record;
        // With a single vertex the delta counts from 0, so the coordinate is the delta itself.
        record.x = {c.x};
        record.y = {0};
        record.z = {0};
        const test::EncodedModel encoded = EncodeWithLayout(record, ModelFormat::Old);
        const test::ModelSection xs = encoded.section("x");
        EXPECT_EQ(Bytes(encoded.bytes.begin() + static_cast<std::ptrdiff_t>(xs.offset),
                        encoded.bytes.begin() + static_cast<std::ptrdiff_t>(xs.offset + xs.length)),
                  c.bytes);
        const auto data = Decode(encoded.bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_vertexX[0], c.x);
    }
    // The single byte 0x40 is a delta of 0, written when a flag asks for it.
    ModelRecord record;
    record.x = {5};
    record.y = {0};
    record.z = {0};
    test::EncodedModel encoded = EncodeWithLayout(record, ModelFormat::Old);
    // The encoder left y out because it is 0, so flag, data byte and length must all be changed
    // together for the file to stay consistent.
    encoded.bytes[encoded.section("vertexFlags").offset] = 0x3;  // a y delta too
    // The y section is empty, but its recorded offset still marks the place where its bytes
    // belong.
    encoded.bytes.insert(
        encoded.bytes.begin() + static_cast<std::ptrdiff_t>(encoded.section("y").offset), 0x40);
    // The footer moved by the byte; its y length follows the x length.
    PutU16(encoded.bytes, encoded.footerOffset + 1 + XLengthField(ModelFormat::Old) + 2, 1);
    const auto data = Decode(encoded.bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_vertexY[0], 0);
}

// Every prefix of a file, under ASan: nothing is read past it, and what
// decodes at all keeps every index within its count.
TEST(ModelDecodeMalformed, CutFilesAreReadWithinTheirBytes) {
    test::SeededRandom random(56);
    for (const ModelFormat format : AllModelFormats) {
        SCOPED_TRACE(ModelFormatName(format));
        const Bytes file = Encode(RandomModelRecord(random, format, {20, 30, 4}, true), format);
        std::size_t refused = 0;
        // Starts with the empty file and stops one byte short of the whole one.
        for (std::size_t length = 0; length < file.size(); ++length) {
            // The prefix is copied into a buffer of its own; a view into the full file would let a
            // read past the cut land in valid memory unnoticed.
            const auto data =
                Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
            if (!data) {
                ++refused;
                continue;
            }
            // Lighting follows the consistency check because it uses the decoded indices to reach
            // into the arrays, where a bad one would show up.
            ExpectConsistent(*data);
            (void)data->light(64, 768, -50, -10, -50);
        }
        // A cut moves the footer onto other bytes: nearly every cut is refused.
        EXPECT_GT(refused, file.size() * 9 / 10);
    }
}

// Each section's first bytes set to 0x00 and to 0xFF in turn, under ASan:
// a model that still decodes is a consistent one, and lights.
TEST(ModelDecodeMalformed, CorruptedSectionsAreReadWithinTheirBytes) {
    test::SeededRandom random(58);
    for (const ModelFormat format : AllModelFormats) {
        const test::EncodedModel whole =
            EncodeWithLayout(RandomModelRecord(random, format, {16, 24, 4}, true), format);
        for (const test::ModelSection& section : whole.sections) {
            // Stops after six bytes to keep the number of decodes down; an empty section is passed
            // over.
            for (std::size_t at = section.offset;
                 at < section.offset + std::min<std::size_t>(section.length, 6); ++at) {
                for (const std::uint8_t value : {0x00, 0xFF}) {
                    SCOPED_TRACE(std::string(ModelFormatName(format)) + " " + section.name +
                                 " byte " + std::to_string(at) + " = " + std::to_string(value));
                    // The changed byte goes into a separate buffer, so damage does not add up from
                    // one step to the next.
                    const auto data = Decode(test::WithByte(whole.bytes, at, value));
                    // A refusal is as good a result as a decode here; what matters is how the
                    // bytes are read.
                    if (!data) continue;
                    ExpectConsistent(*data);
                    (void)data->light(64, 768, -50, -10, -50);
                }
            }
        }
    }
}

TEST(ModelDecodeMalformed, BrokenFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(ModelRecord&)> build;
        std::function<void(test::EncodedModel&, ModelFormat)> patch;
        const char* reason;
    };
    // The reasons do not depend on the format, as the loops below run the whole table for each
    // one.
    const Case cases[] = {
        {"a section into the footer", nullptr,
         [](test::EncodedModel& e, ModelFormat format) {
             const std::size_t field = e.footerOffset + XLengthField(format);
             // Adding the footer's offset to the x length makes that one section at least as long
             // as everything before the footer. The sum has to stay below 65536, or PutU16 would
             // cut it to a small length.
             PutU16(e.bytes, field, (e.bytes[field] << 8 | e.bytes[field + 1]) + e.footerOffset);
         },
         "sections pass the footer"},
        {"a vertex count past the file", nullptr,
         [](test::EncodedModel& e, ModelFormat) { PutU16(e.bytes, e.footerOffset, 60000); },
         "sections pass the footer"},
        {"face index equal to the vertex count", [](ModelRecord& r) { r.faceC[2] = 5; }, nullptr,
         "face 2 names a vertex past the vertex count"},
        {"face index below 0", [](ModelRecord& r) { r.faceA[0] = -1; }, nullptr,
         "face 0 names a vertex past the vertex count"},
        {"texture triangle index equal to the vertex count",
         [](ModelRecord& r) {
             r.triangleP = {1};
             // The strip has vertices 0 to 4, so 5 is the smallest index that must be refused.
             r.triangleM = {5};
             r.triangleN = {2};
         },
         nullptr, "texture triangle 0 names a vertex past the vertex count"},
        {"texture coordinate equal to the triangle count",
         [](ModelRecord& r) {
             r.textures = {-1, 3, -1};
             // There is one triangle, so 0 is the sole valid coordinate and 1 the first bad one;
             // 255 marks the faces without a mapping.
             r.textureCoords = {255, 1, 255};
             r.triangleP = {1};
             r.triangleM = {3};
             r.triangleN = {2};
         },
         nullptr, "face 1 maps a texture triangle past their count"},
        {"a coordinate of 40000",
         [](ModelRecord& r) {
             // A delta reaches 16383 at most, so 40000 has to be approached in steps of 16000,
             // 16000 and 8000. Vertex 2 at 32000 is still accepted, which is why the reason names
             // vertex 3.
             r.x = {0, 16000, 32000, 40000, 30000};
         },
         nullptr, "vertex 3 lies outside the model range"},
        {"a coordinate of -32769",
         [](ModelRecord& r) {
             // Vertex 2 at -32768 is still in range, and one more step down is not.
             r.z = {0, -16384, -32768, -32769, -32000};
         },
         nullptr, "vertex 3 lies outside the model range"},
        {"faces without vertices",
         [](ModelRecord& r) {
             r.x.clear();
             r.y.clear();
             r.z.clear();
             // Kind 0 spares the faces any index data. Their indices decode to 0, which is already
             // past a vertex count of 0.
             r.faceKinds = {0, 0, 0};
         },
         nullptr, "face 0 names a vertex of a model without any"},
    };
    for (const ModelFormat format : AllModelFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ModelFormatName(format)) + ": " + c.name);
            ModelRecord record = Strip();
            if (c.build) c.build(record);
            test::EncodedModel encoded = EncodeWithLayout(record, format);
            if (c.patch) c.patch(encoded, format);
            // Declared inside the loop, so the text of an earlier case cannot satisfy the
            // comparison.
            std::string reason;
            EXPECT_FALSE(Decode(encoded.bytes, &reason));
            EXPECT_EQ(reason, c.reason);
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick::modeltest
