// Decoding of embedded files, and every file the build embedded against its
// source in the tree.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Base64Codec.h"
#include "hal/render/EmbeddedText.h"
#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/EmbeddedTextTable.h"
#include "shaderembed/GlslComments.h"

namespace mrth::render {
namespace {

// Makes Base64 text in the standard alphabet, the form in which DecodeEmbeddedText takes its
// input.
std::string Encode(const std::string& bytes) {
    std::string text;
    const Base64Codec& codec = Base64Codec::Instance();
    codec.Encode(text, bytes.data(), bytes.size(), codec.StandardAlphabet());
    return text;
}

// windowBits 15: zlib wrapper; -15: raw deflate without header or check.
std::string Deflate(const std::string& bytes, int windowBits) {
    // Besides the two values above, the cases pass 31, which is 15 plus 16 and makes zlib write a
    // gzip wrapper.
    z_stream stream{};
    EXPECT_EQ(
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    // deflateBound needs the initialised stream, since the bound depends on its settings. With
    // that much room a single deflate call with Z_FINISH reaches the end of the stream, so no
    // output loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The string was sized to the upper bound; without this cut, unused zero bytes would be
    // encoded along with the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(DecodeEmbeddedText, GivesTheFileOrNothing) {
    // Larger than one 4096-byte inflate step.
    std::string text;
    // The 800 lines make 7090 bytes (70 + 720 + 6300 for one, two and three digits), so the output
    // takes a second inflate step.
    for (int i = 0; i < 800; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string stream = Deflate(text, 15);

    std::string corrupt = stream;
    // Flips four bits in the middle of the compressed data, leaving header and length as they
    // were.
    corrupt[stream.size() / 2] = static_cast<char>(corrupt[stream.size() / 2] ^ 0x55);
    std::string badCheck = stream;
    // A zlib stream ends with its Adler-32 checksum, so this leaves the compressed data intact and
    // makes only the final check fail.
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);

    struct Case {
        const char* name;
        std::string encoded;
        std::string expected;
    };
    // Each kind of bad input must give an empty string, never the part decoded so far. An empty
    // result therefore does not tell a caller whether the file was empty or the decoding failed.
    const Case cases[] = {
        {"whole stream", Encode(stream), text},
        {"second alphabet",
         [&] {
             std::string e = Encode(stream);
             // The decoder must also accept * for + and - for /, with the same result as the
             // standard alphabet.
             for (char& c : e) c = c == '+' ? '*' : c == '/' ? '-' : c;
             return e;
         }(),
         text},
        {"empty file", Encode(Deflate("", 15)), ""},
        {"corrupt data", Encode(corrupt), ""},
        {"wrong Adler-32", Encode(badCheck), ""},
        {"truncated", Encode(stream.substr(0, stream.size() / 2)), ""},
        {"raw deflate without the zlib wrapper", Encode(Deflate(text, -15)), ""},
        {"gzip wrapper", Encode(Deflate(text, 31)), ""},
        {"no text", "", ""},
        {"bad first character", "!" + Encode(stream).substr(1), ""},
        {"not found", EmbeddedTextTable::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeEmbeddedText(c.encoded.c_str()), c.expected);
    }
    // Null has its own check because the cases hold std::string, which cannot carry a null
    // pointer.
    EXPECT_EQ(DecodeEmbeddedText(nullptr), "");
}

// Keeps the manifest's order, because a name's position in the list is used as its id in the
// table. Blank lines and lines starting with # take no id. A manifest that cannot be opened gives
// an empty list, which the size check in the round-trip test catches.
std::vector<std::string> ManifestNames(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() != '#') names.push_back(line);
    }
    return names;
}

std::string ReadOrEmpty(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are in the file, so the comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GlslComments, AreTakenOutLineByLine) {
    struct Case {
        const char* source;
        const char* embedded;
    };
    const Case cases[] = {
        {"a\nb\n", "a\nb\n"},
        {"\n\na\n", "\n\na\n"},  // blank lines of the source stay
        {"// only\na // tail\n", "a\n"},
        {"a/**/b\n", "a b\n"},
        {"a /* x\n y\n */\nb", "a\nb"},
        {"/* x */ a\n", "  a\n"},
        {"a // no line break", "a"},
        {"a // one /* in a line comment\nb\n", "a\nb\n"},
        {"/* // */a\n", " a\n"},
        {"x = 1.0 / 2.0;\n", "x = 1.0 / 2.0;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string out;
        EXPECT_TRUE(tools::StripGlslComments(c.source, out));
        EXPECT_EQ(out, c.embedded);
    }
    std::string out;
    EXPECT_FALSE(tools::StripGlslComments("a /* never closed\n", out));
}

// What the build embeds of a source file: its text without comments.
std::string Embedded(const std::filesystem::path& path) {
    std::string text;
    EXPECT_TRUE(tools::StripGlslComments(ReadOrEmpty(path), text)) << path;
    return text;
}

// Every file the build embedded decodes to its source, under its own name.
TEST(EmbeddedTables, EveryFileRoundTrips) {
    struct Store {
        const char* folder;
        const EmbeddedTextTable& table;
        std::size_t count;
    };
    const Store stores[] = {
        {"library", ShaderLibraryTable(), 119},
        {"client", ClientShaderTable(), 7},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.folder);
        const std::filesystem::path root =
            std::filesystem::path(MRTH_SOURCE_DIR) / "libs/hal/render/shaders" / store.folder;
        const std::vector<std::string> names = ManifestNames(root / "manifest.txt");
        // The fixed counts stop the test if table and manifest lose the same file together. Both
        // are asserted before the loop, which uses one index for both.
        ASSERT_EQ(store.table.count, store.count);
        ASSERT_EQ(names.size(), store.count);
        const EmbeddedTextStore decoded(store.table);
        for (std::size_t id = 0; id < names.size(); ++id) {
            SCOPED_TRACE(names[id]);
            const auto i = static_cast<std::int32_t>(id);
            EXPECT_EQ(decoded.Name(i), names[id]);
            // The raw content is decoded here rather than asked of the store, because the store's
            // GetSource would expand the include directives and no longer match a single source
            // file.
            EXPECT_EQ(DecodeEmbeddedText(store.table.Content(i)), Embedded(root / names[id]));
        }
        // The first id past the end and -1 are the nearest ids outside the table on either side.
        const auto past = static_cast<std::int32_t>(store.count);
        EXPECT_STREQ(store.table.Name(past), "ResourceNotFound");
        EXPECT_STREQ(store.table.Content(-1), "ResourceNotFound");
    }
}

}  // namespace
}  // namespace mrth::render
