/*
 * Encodes a model record into one of four file layouts. The record is checked first; then
 * vertices, faces and texture triangles are written into separate buffers, which are joined in the
 * order the layout asks for and closed by a footer of counts, flags and section lengths. The
 * buffers let one pass over the faces feed many sections, and their sizes supply the footer.
 * Vertex positions and face corners are stored as differences, so the writers keep the same
 * running state as a decoder. Any failure sets an error text and stops before output is joined.
 */
#include "cachebuilder/ModelRecord.h"

#include <algorithm>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// One byte covers -64 to 63.
constexpr std::int64_t OneByteSmartLimit = 64;
constexpr std::int64_t SmartMin = -16384;
constexpr std::int64_t SmartMax = 16383;
constexpr std::size_t MaxCount16 = 65535;
constexpr std::size_t MaxTriangles = 255;
// The oldest layouts read a face-data length of 65535 as 0.
constexpr std::size_t OldEmptyFaceData = 65535;
// Six bits are left for the triangle number above the two flag bits of the old render info byte.
constexpr std::uint8_t OldMaxCoord = 63;

// Small values are shifted by 64 into 0 to 127, so 5 is the byte 69. Others are shifted by 0xC000,
// which puts them at 0x8000 to 0xFFFF, so 100 becomes 0xC064 and the top bit marks the two-byte
// form. Out of range, it returns false and writes nothing.
bool WriteSignedSmart(ByteWriter& out, std::int64_t value) {
    if (value >= -OneByteSmartLimit && value < OneByteSmartLimit) {
        out.u8(static_cast<std::uint32_t>(value + OneByteSmartLimit));
        return true;
    }
    if (value < SmartMin || value > SmartMax) return false;
    out.u16(static_cast<std::uint32_t>(value + 0xC000));
    return true;
}

// Optional arrays are either absent or complete; later code tests for empty and then indexes by
// face, vertex or triangle without further checks.
template <class T>
bool SizedOrEmpty(const std::vector<T>& values, std::size_t count) {
    return values.empty() || values.size() == count;
}

// The section writers of one file, in no particular order.
struct Parts {
    // Each stream has its own buffer because the sections are stored one after another while the
    // loops produce them side by side.
    ByteWriter vertexFlags, x, y, z, vertexLabels, skins;
    ByteWriter faceKinds, faceData, colours, renderInfo, priorities, alphas, faceLabels;
    ByteWriter textureIds, textureCoords;
    ByteWriter triangleKinds, triangles, complex, tail;
};

bool WriteVertices(const ModelRecord& record, Parts& parts, std::string& error) {
    // The first vertex is measured from the origin.
    std::int64_t previous[3] = {0, 0, 0};
    for (std::size_t v = 0; v < record.vertexCount(); ++v) {
        const std::int64_t values[3] = {record.x[v], record.y[v], record.z[v]};
        ByteWriter* const axes[3] = {&parts.x, &parts.y, &parts.z};
        // Bits 0, 1 and 2 say which of x, y and z moved, and an axis that did not move adds no
        // bytes. The vertices (10, 0, -3) and (10, 5, -3) give flags 5 and then 2, with a single y
        // step of 5 for the second.
        std::uint32_t flags = 0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const std::int64_t delta = values[axis] - previous[axis];
            previous[axis] = values[axis];
            if (delta == 0) continue;
            flags |= 1u << axis;
            if (!WriteSignedSmart(*axes[axis], delta)) {
                error = "vertex " + std::to_string(v) + " moves too far from the one before";
                return false;
            }
        }
        parts.vertexFlags.u8(flags);
        if (!record.vertexLabels.empty()) parts.vertexLabels.u8(record.vertexLabels[v]);
    }
    // Stored after all the labels rather than beside each vertex: a pair count, then bone and
    // weight for each pair.
    for (const auto& skin : record.skins) {
        parts.skins.u8(static_cast<std::uint32_t>(skin.size()));
        for (const auto& [bone, weight] : skin) {
            parts.skins.u8(bone);
            parts.skins.u8(weight);
        }
    }
    return true;
}

// Each face as the strip kind that reuses most of the face before it, with
// the decoder's running state.
bool WriteFaceIndices(const ModelRecord& record, Parts& parts, std::string& error) {
    // a, b and c are the corners of the face before, and last is the index written most recently,
    // from which the next one is measured.
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    std::int64_t last = 0;
    for (std::size_t f = 0; f < record.faceCount(); ++f) {
        const std::int64_t fa = record.faceA[f];
        const std::int64_t fb = record.faceB[f];
        const std::int64_t fc = record.faceC[f];
        std::uint8_t kind = 1;
        // Kinds given by the record are used unchanged. Kinds 2 to 4 store only the third corner,
        // so the first two must already follow from the face before.
        if (!record.faceKinds.empty()) {
            kind = record.faceKinds[f];
        } else if (fa == a && fb == c) {
            kind = 2;
        } else if (fa == c && fb == b) {
            kind = 3;
        } else if (fa == b && fb == a) {
            kind = 4;
        }
        parts.faceKinds.u8(kind);
        bool fits = true;
        switch (kind) {
            case 1:
                // All three corners are stored, the first from last and the others along the face:
                // an opening face (0, 1, 2) writes 0, 1, 1. The && stops at the first step that
                // does not fit.
                fits = WriteSignedSmart(parts.faceData, fa - last) &&
                       WriteSignedSmart(parts.faceData, fb - fa) &&
                       WriteSignedSmart(parts.faceData, fc - fb);
                a = fa;
                b = fb;
                break;
            case 2:
                // Keeps a and moves the old c into b: after (0, 1, 2), the face (0, 2, 3) stores
                // just the step 1.
                b = c;
                fits = WriteSignedSmart(parts.faceData, fc - last);
                break;
            case 3:
                // Keeps b and moves the old c into a: (0, 1, 2) can be followed by (2, 1, 3).
                a = c;
                fits = WriteSignedSmart(parts.faceData, fc - last);
                break;
            case 4:
                // Turns the shared edge round: (0, 1, 2) can be followed by (1, 0, 3).
                std::swap(a, b);
                fits = WriteSignedSmart(parts.faceData, fc - last);
                break;
            default:
                // Other kinds leave just their kind byte; the running corners and last stay as
                // they were for the next face.
                continue;
        }
        if (!fits) {
            error = "face " + std::to_string(f) + " is too far from the face before";
            return false;
        }
        // Set after the switch, since kinds 2 and 3 still need the old c there.
        c = fc;
        last = fc;
    }
    return true;
}

bool WriteFaceAttributes(const ModelRecord& record, bool oldLayout, Parts& parts,
                         std::string& error) {
    // The old layouts mark a textured face inside the render info byte, so textures force that
    // section even when the record has no render types. EncodeModelFile works out the same
    // condition for the footer, and the two must agree.
    const bool renderInfo = !record.renderTypes.empty() || (oldLayout && !record.textures.empty());
    for (std::size_t f = 0; f < record.faceCount(); ++f) {
        const bool textured = !record.textures.empty() && record.textures[f] != -1;
        // 255 means that the face names no texture triangle.
        const std::uint8_t coord = record.textureCoords.empty() ? 255 : record.textureCoords[f];
        if (oldLayout) {
            // The colour field carries the texture id of a textured face.
            parts.colours.u16(textured ? static_cast<std::uint16_t>(record.textures[f])
                                       : record.colours[f]);
            if (renderInfo) {
                // Bit 0 is the render type, bit 1 marks a texture and bits 2 to 7 hold the
                // triangle: type 1 with triangle 5 gives 1 + 2 + 20 = 23.
                std::uint32_t info = record.renderTypes.empty() ? 0 : record.renderTypes[f] & 1u;
                if (textured) {
                    // Without any coordinates the face maps triangle 0. A listed 255 exceeds the
                    // six-bit limit and is refused below.
                    const std::uint8_t mapped = record.textureCoords.empty() ? 0 : coord;
                    if (mapped > OldMaxCoord) {
                        error =
                            "face " + std::to_string(f) + " maps a triangle the layout cannot name";
                        return false;
                    }
                    info |= 2u | static_cast<std::uint32_t>(mapped) << 2;
                }
                parts.renderInfo.u8(info);
            }
        } else {
            parts.colours.u16(record.colours[f]);
            if (renderInfo) parts.renderInfo.u8(record.renderTypes[f]);
            if (!record.textures.empty()) {
                // Stored one higher, so an untextured face's -1 becomes 0.
                parts.textureIds.u16(static_cast<std::uint16_t>(record.textures[f] + 1));
                // Untextured faces add no byte here, so this section can be shorter than the face
                // count and needs its length in the footer. The shift by one wraps 255 to 0.
                if (textured && record.triangleCount() > 0)
                    parts.textureCoords.u8((coord + 1u) & 0xFFu);
            }
        }
        if (!record.priorities.empty()) parts.priorities.u8(record.priorities[f]);
        if (!record.alphas.empty()) parts.alphas.u8(record.alphas[f]);
        if (!record.faceLabels.empty()) parts.faceLabels.u8(record.faceLabels[f]);
    }
    return true;
}

void WriteTriangles(const ModelRecord& record, bool oldLayout, Parts& parts) {
    std::size_t complexCount = 0;
    std::size_t twoBlockCount = 0;
    for (std::size_t t = 0; t < record.triangleCount(); ++t) {
        // The old layouts have no kind section, so every triangle is written there as kind 0 with
        // its three indexes.
        const std::uint8_t kind =
            oldLayout || record.triangleKinds.empty() ? 0 : record.triangleKinds[t];
        if (!oldLayout) parts.triangleKinds.u8(kind);
        // Kinds 1 to 3 take 17 filler bytes each and kind 2 takes 2 more: one of kind 1 and one of
        // kind 2 give 36 bytes.
        complexCount += kind >= 1 && kind <= 3;
        twoBlockCount += kind == 2;
        if (kind != 0) continue;
        parts.triangles.u16(record.triangleP[t]);
        parts.triangles.u16(record.triangleM[t]);
        parts.triangles.u16(record.triangleN[t]);
    }
    if (oldLayout) return;
    // Five blocks of 6c, 6c, 2c, c and 2c + 2c2 bytes.
    for (std::size_t i = 0; i < 17 * complexCount + 2 * twoBlockCount; ++i)
        parts.complex.u8(record.complexFill);
    // Kind 0 is the whole tail; any other kind is followed by ten more bytes.
    parts.tail.u8(record.tail.kind);
    if (record.tail.kind != 0) {
        parts.tail.u16(record.tail.a);
        parts.tail.u16(record.tail.b);
        parts.tail.u16(record.tail.c);
        parts.tail.u32(static_cast<std::uint32_t>(record.tail.d));
    }
}

// Must run before the writers, which index the arrays by these counts without looking at their
// sizes.
bool CheckShape(const ModelRecord& record, ModelFormat format, std::string& error) {
    const std::size_t vertices = record.vertexCount();
    const std::size_t faces = record.faceCount();
    const std::size_t triangles = record.triangleCount();
    const bool skinned = format == ModelFormat::Fe || format == ModelFormat::Fd;
    if (record.y.size() != vertices || record.z.size() != vertices ||
        record.faceB.size() != faces || record.faceC.size() != faces ||
        record.colours.size() != faces || record.triangleM.size() != triangles ||
        record.triangleN.size() != triangles || !SizedOrEmpty(record.vertexLabels, vertices) ||
        !SizedOrEmpty(record.skins, vertices) || !SizedOrEmpty(record.faceKinds, faces) ||
        !SizedOrEmpty(record.renderTypes, faces) || !SizedOrEmpty(record.priorities, faces) ||
        !SizedOrEmpty(record.alphas, faces) || !SizedOrEmpty(record.faceLabels, faces) ||
        !SizedOrEmpty(record.textures, faces) || !SizedOrEmpty(record.textureCoords, faces) ||
        !SizedOrEmpty(record.triangleKinds, triangles)) {
        error = "arrays disagree with the counts";
        return false;
    }
    // Vertices and faces are counted in two bytes, texture triangles in one.
    if (vertices > MaxCount16 || faces > MaxCount16 || triangles > MaxTriangles) {
        error = "more than the footer can count";
        return false;
    }
    if (!record.skins.empty() && !skinned) {
        error = "skins need FF FE or FF FD";
        return false;
    }
    // In the footer 255 announces a priority section, so it cannot serve as the priority of the
    // whole model.
    if (record.priorities.empty() && record.priority == 255) {
        error = "model priority 255 needs per-face priorities";
        return false;
    }
    return true;
}

void Append(EncodedModel& out, const char* name, const std::vector<std::uint8_t>& bytes) {
    // The offset is the size before the bytes go in, so the section has to be recorded ahead of
    // the insert.
    out.sections.push_back({name, out.bytes.size(), bytes.size()});
    out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
}

// Lengths are stored in two bytes. For old face data 65535 is refused too, because it would be
// read back as 0.
bool FitsFooter(std::size_t length, bool oldFaceData, const char* what, std::string& error) {
    if (length <= MaxCount16 && !(oldFaceData && length == OldEmptyFaceData)) return true;
    error = std::string(what) + " longer than the footer can say";
    return false;
}

}  // namespace

const char* ModelFormatName(ModelFormat format) {
    switch (format) {
        case ModelFormat::Old:
            return "oldest";
        case ModelFormat::Fe:
            return "FF FE";
        case ModelFormat::Ff:
            return "FF FF";
        case ModelFormat::Fd:
            return "FF FD";
    }
    return "?";
}

// An unknown name gives an empty section placed at the end of the bytes; a section that was
// written but is empty keeps its real offset.
ModelSection EncodedModel::section(const std::string& name) const {
    for (const ModelSection& found : sections)
        if (found.name == name) return found;
    return {name, bytes.size(), 0};
}

bool EncodeModelFile(const ModelRecord& record, ModelFormat format, EncodedModel& out,
                     std::string& error) {
    // Cleared first and filled only after the last check, so a failed call leaves no bytes or
    // sections behind. The error text is left alone on success.
    out = {};
    if (!CheckShape(record, format, error)) return false;
    // The two traits are independent: Fe has the old section order with skins, Fd the newer order
    // with skins.
    const bool oldLayout = format == ModelFormat::Old || format == ModelFormat::Fe;
    const bool skinned = format == ModelFormat::Fe || format == ModelFormat::Fd;
    Parts parts;
    if (!WriteVertices(record, parts, error) || !WriteFaceIndices(record, parts, error) ||
        !WriteFaceAttributes(record, oldLayout, parts, error)) {
        return false;
    }
    WriteTriangles(record, oldLayout, parts);
    // The skinned formats store labels and skins as one section under a single footer length,
    // labels first.
    std::vector<std::uint8_t> labelsAndSkins = parts.vertexLabels.data();
    labelsAndSkins.insert(labelsAndSkins.end(), parts.skins.data().begin(),
                          parts.skins.data().end());
    const std::vector<std::uint8_t>& vertexLabelSection =
        skinned ? labelsAndSkins : parts.vertexLabels.data();
    // All lengths are checked before the first append, as the footer casts would otherwise cut
    // them silently.
    if (!FitsFooter(parts.x.data().size(), false, "x section", error) ||
        !FitsFooter(parts.y.data().size(), false, "y section", error) ||
        !FitsFooter(parts.z.data().size(), false, "z section", error) ||
        !FitsFooter(parts.faceData.data().size(), oldLayout, "face index data", error) ||
        !FitsFooter(parts.textureCoords.data().size(), false, "texture coordinates", error) ||
        !FitsFooter(vertexLabelSection.size(), false, "vertex labels and skins", error)) {
        return false;
    }

    // The order of these calls is the file layout. The footer gives no offsets, so a reader finds
    // each section by adding up the sizes of those before it. Empty sections take no bytes but are
    // still listed.
    if (oldLayout) {
        Append(out, "vertexFlags", parts.vertexFlags.data());
        Append(out, "faceKinds", parts.faceKinds.data());
        Append(out, "facePriorities", parts.priorities.data());
        Append(out, "faceLabels", parts.faceLabels.data());
        Append(out, "renderInfo", parts.renderInfo.data());
        Append(out, "vertexLabels", vertexLabelSection);
        Append(out, "faceAlphas", parts.alphas.data());
        Append(out, "faceData", parts.faceData.data());
        Append(out, "faceColours", parts.colours.data());
        Append(out, "textureTriangles", parts.triangles.data());
        Append(out, "x", parts.x.data());
        Append(out, "y", parts.y.data());
        Append(out, "z", parts.z.data());
    } else {
        Append(out, "triangleKinds", parts.triangleKinds.data());
        Append(out, "vertexFlags", parts.vertexFlags.data());
        Append(out, "renderInfo", parts.renderInfo.data());
        Append(out, "faceKinds", parts.faceKinds.data());
        Append(out, "facePriorities", parts.priorities.data());
        Append(out, "faceLabels", parts.faceLabels.data());
        Append(out, "vertexLabels", vertexLabelSection);
        Append(out, "faceAlphas", parts.alphas.data());
        Append(out, "faceData", parts.faceData.data());
        Append(out, "textureIds", parts.textureIds.data());
        Append(out, "textureCoords", parts.textureCoords.data());
        Append(out, "faceColours", parts.colours.data());
        Append(out, "x", parts.x.data());
        Append(out, "y", parts.y.data());
        Append(out, "z", parts.z.data());
        Append(out, "textureTriangles", parts.triangles.data());
        Append(out, "complexMappings", parts.complex.data());
        Append(out, "tail", parts.tail.data());
    }

    // Fixed in size for each format, so it can be found from the end of the file: 18 bytes for
    // Old, 23 for Fe and Ff, 26 for Fd.
    ByteWriter footer;
    footer.u16(static_cast<std::uint32_t>(record.vertexCount()));
    footer.u16(static_cast<std::uint32_t>(record.faceCount()));
    footer.u8(static_cast<std::uint32_t>(record.triangleCount()));
    const bool renderInfo = !record.renderTypes.empty() || (oldLayout && !record.textures.empty());
    footer.u8(renderInfo ? 1 : 0);
    // One byte does two jobs: a priority shared by all faces, or 255 when each face has its own.
    footer.u8(record.priorities.empty() ? record.priority : 255);
    footer.u8(record.alphas.empty() ? 0 : 1);
    footer.u8(record.faceLabels.empty() ? 0 : 1);
    if (!oldLayout) footer.u8(record.textures.empty() ? 0 : 1);
    footer.u8(record.vertexLabels.empty() ? 0 : 1);
    if (skinned) footer.u8(record.skins.empty() ? 0 : 1);
    footer.u16(static_cast<std::uint32_t>(parts.x.data().size()));
    footer.u16(static_cast<std::uint32_t>(parts.y.data().size()));
    footer.u16(static_cast<std::uint32_t>(parts.z.data().size()));
    footer.u16(static_cast<std::uint32_t>(parts.faceData.data().size()));
    if (!oldLayout) footer.u16(static_cast<std::uint32_t>(parts.textureCoords.data().size()));
    if (skinned) footer.u16(static_cast<std::uint32_t>(vertexLabelSection.size()));
    // The last two bytes name the format. The oldest layout has no such mark and ends with its
    // face data length.
    if (format != ModelFormat::Old) {
        footer.u8(0xFF);
        footer.u8(format == ModelFormat::Fe ? 0xFE : format == ModelFormat::Ff ? 0xFF : 0xFD);
    }
    out.footerOffset = out.bytes.size();
    Append(out, "footer", footer.data());
    return true;
}

// Returns an empty vector on failure and drops the reason; call EncodeModelFile directly when the
// error text or section offsets matter.
std::vector<std::uint8_t> EncodeModel(const ModelRecord& record, ModelFormat format) {
    EncodedModel encoded;
    std::string error;
    return EncodeModelFile(record, format, encoded, error) ? std::move(encoded.bytes)
                                                           : std::vector<std::uint8_t>{};
}

}  // namespace mrth::test
