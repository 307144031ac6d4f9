// Include expansion and the text slots, over a fixture table the build makes
// with the same tool from shaderfixture/, and over the real stores.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hal/render/ClientShaderStore.h"
#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/EmbeddedTextTable.h"
#include "hal/render/ShaderLibrary.h"

namespace mrth::render::test {
const EmbeddedTextTable& FixtureTextTable();
}

namespace mrth::render {
namespace {

class StoreTest : public testing::Test {
protected:
    std::string Source(const char* name) {
        const std::int32_t id = m_store.FindName(name);
        EXPECT_GE(id, 0) << name;
        return m_store.GetSource(id);
    }

    EmbeddedTextStore m_store{test::FixtureTextTable()};
};

// Expected expansions, built from the files' own texts.
const std::string C = "c\n";
const std::string B = "b1\n" + C + "\nb2 " + C + " b3\n";
const std::string A = "a1\n" + B + "\na2\n";
const std::string Deep = "deep\n" + C + "\n";

TEST_F(StoreTest, ExpandsIncludesAsTheFilesSay) {
    std::string many;
    for (int i = 0; i < EmbeddedTextStore::MaxExpansions; ++i) many += C + "\n";
    many += "#include \"C.inc\"\n";  // the 101st stays

    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"C.inc", C},
        {"A.inc", A},
        {"Nested.fs", "n1\n" + A + "\n" + Deep + "\nn2\n"},
        {"IncludesEmpty.fs", "[]\n"},
        {"Many.fs", many},
        // An unknown name ends the expansion: it and every later directive stay.
        {"Unknown.fs", "k1\n" + C + "\n#include \"Missing.inc\"\n#include \"C.inc\"\nk2\n"},
        // Without a closing quote the name runs to the end of the text.
        {"Unclosed.fs", "u\n" + C},
        {"UnclosedNewline.fs", "u\n#include \"C.inc\n"},
        // Embedded without its comments; one in a block hid no directive.
        {"Commented.fs", "m1\nm2 m3\n" + C + "\nm4\n  m5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Source(c.name), c.expected);
    }
}

TEST_F(StoreTest, KeepsOneTextPerFile) {
    const std::int32_t nested = m_store.FindName("Nested.fs");
    const char* const first = m_store.GetSource(nested);
    const std::uint64_t decodes = m_store.DecodeCount();
    // Nested, A, B, C and Deep decoded once each.
    EXPECT_EQ(decodes, 5u);
    EXPECT_EQ(m_store.GetSource(nested), first);
    EXPECT_EQ(m_store.GetSource(m_store.FindName("A.inc")),
              m_store.GetSource(m_store.FindName("A.inc")));
    EXPECT_EQ(m_store.DecodeCount(), decodes);
}

TEST_F(StoreTest, EmptyTextsAreDecodedOnEveryRequest) {
    const std::int32_t empty = m_store.FindName("Empty.inc");
    for (std::uint64_t call = 1; call <= 3; ++call) {
        EXPECT_STREQ(m_store.GetSource(empty), "");
        EXPECT_EQ(m_store.DecodeCount(), call);
    }
}

TEST_F(StoreTest, IdsOutsideTheTableGiveNothing) {
    EXPECT_STREQ(m_store.GetSource(-1), "");
    EXPECT_STREQ(m_store.GetSource(static_cast<std::int32_t>(m_store.Count())), "");
    EXPECT_EQ(m_store.DecodeCount(), 0u);
    EXPECT_EQ(m_store.FindName("Missing.inc"), -1);
    EXPECT_EQ(m_store.Name(99), "");
}

TEST_F(StoreTest, ThreadsAskingFirstShareOneText) {
    constexpr int Threads = 8;
    const std::int32_t nested = m_store.FindName("Nested.fs");
    std::vector<const char*> seen(Threads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back(
            [&, i] { seen[static_cast<std::size_t>(i)] = m_store.GetSource(nested); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const char* text : seen) EXPECT_EQ(text, seen.front());
    EXPECT_EQ(seen.front(), m_store.GetSource(nested));
    EXPECT_EQ(std::string(seen.front()), "n1\n" + A + "\n" + Deep + "\nn2\n");
}

TEST(ShaderLibrary, HoldsTheConversionFunctionsAndTheEmptyFiles) {
    EmbeddedTextStore& store = ShaderLibrary::Store();
    EXPECT_EQ(store.Name(ShaderLibrary::ConversionUtilsId), "ConversionUtils.inc");
    EXPECT_EQ(store.Name(0), "ALUPerf.fs");
    EXPECT_EQ(store.Name(118), "lighting/brdf/VisFunc.inc");
    const char* const conversion = ShaderLibrary::GetSource(ShaderLibrary::ConversionUtilsId);
    EXPECT_NE(std::strstr(conversion, "#ifndef CONVERSION_UTILS_INC"), nullptr);
    EXPECT_NE(std::strstr(conversion, "vec3 SRGBToLinear(vec3 c)"), nullptr);
    EXPECT_EQ(ShaderLibrary::GetSource(ShaderLibrary::ConversionUtilsId), conversion);

    for (const char* name : {"Shared/IncludeTest.inc", "Shared/FogScatteringUtils.inc"}) {
        SCOPED_TRACE(name);
        const std::int32_t id = store.FindName(name);
        ASSERT_GE(id, 0);
        const std::uint64_t before = store.DecodeCount();
        EXPECT_STREQ(ShaderLibrary::GetSource(id), "");
        EXPECT_STREQ(ShaderLibrary::GetSource(id), "");
        EXPECT_EQ(store.DecodeCount(), before + 2);
    }
    EXPECT_STREQ(ShaderLibrary::GetSource(ShaderLibrary::FileCount), "");
}

TEST(ClientShaderStore, NamesItsSevenFiles) {
    const char* const names[] = {"Quad.fs", "Quad.vs",       "Triangle.fs",  "Triangle.vs",
                                 "UI.fs",   "UIBilinear.fs", "UILanczos2.fs"};
    for (std::int32_t id = 0; id < ClientShaderStore::FileCount; ++id) {
        SCOPED_TRACE(names[id]);
        EXPECT_EQ(ClientShaderStore::Store().Name(id), names[id]);
        EXPECT_NE(std::strstr(ClientShaderStore::GetSource(id), "void main()"), nullptr);
    }
    EXPECT_STREQ(ClientShaderStore::GetSource(7), "");
}

// The first swizzle of a text written with x, y, z, w or r, g, b, a, or
// empty: a member of one to four letters of one of those sets, after a name,
// a call or an index (not after a number).
std::string FirstXyzwSwizzle(const std::string& text) {
    const auto isName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    for (std::size_t dot = 1; dot < text.size(); ++dot) {
        if (text[dot] != '.') continue;
        std::size_t start = dot;
        while (start > 0 && isName(text[start - 1])) --start;
        const char before = text[dot - 1];
        if (start == dot ? before != ')' && before != ']'
                         : std::isdigit(static_cast<unsigned char>(text[start])) != 0) {
            continue;
        }
        std::size_t end = dot + 1;
        while (end < text.size() && isName(text[end])) ++end;
        const std::string member = text.substr(dot + 1, end - dot - 1);
        if (member.empty() || member.size() > 4) continue;
        for (const char* letters : {"xyzw", "rgba"}) {
            if (member.find_first_not_of(letters) == std::string::npos) {
                return text.substr(start, end - start);
            }
        }
    }
    return {};
}

TEST(ShaderTexts, FindsXyzwSwizzles) {
    EXPECT_EQ(FirstXyzwSwizzle("c.stp + d.q"), "");
    EXPECT_EQ(FirstXyzwSwizzle("c.stp + d.xy"), "d.xy");
    EXPECT_EQ(FirstXyzwSwizzle("f(x).rgb"), ".rgb");
    EXPECT_EQ(FirstXyzwSwizzle("m[0].w"), ".w");
    EXPECT_EQ(FirstXyzwSwizzle("1.0 + s.AtlasFaceUVScale + s.rg2"), "");
}

// Both stores carry their texts minified: no comments, swizzles in s, t, p, q.
TEST(ShaderTexts, AreEmbeddedMinified) {
    for (EmbeddedTextStore* store : {&ShaderLibrary::Store(), &ClientShaderStore::Store()}) {
        for (std::int32_t id = 0; id < static_cast<std::int32_t>(store->Count()); ++id) {
            SCOPED_TRACE(store->Name(id));
            const std::string text = store->GetSource(id);
            EXPECT_EQ(text.find("//"), std::string::npos);
            EXPECT_EQ(text.find("/*"), std::string::npos);
            EXPECT_EQ(FirstXyzwSwizzle(text), "");
        }
    }
}

}  // namespace
}  // namespace mrth::render
