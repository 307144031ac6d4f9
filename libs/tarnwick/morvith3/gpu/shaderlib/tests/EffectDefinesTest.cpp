// The effect defines and the mandatory fragments that begin a stage.
#include <cstring>

#include "tarnwick/morvith3/gpu/shaderlib/StageStart.h"
#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ShaderLibTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::AfterHeader;
using test::Count;

// Exact copies of the text around the defines, so that a single changed character in what
// WriteEffectDefines writes fails the comparisons below.
constexpr const char* Banner =
    "\n/***************************************************/\n"
    "/***************** Effect Defines ******************/\n"
    "/***************************************************/\n";
constexpr const char* Closing = "\n/*************************************************/\n\n";
// Built from the two constants above, which the tests rely on: a define inserted at BannerLength
// lands between the banner's last newline and the closing line's first.
const std::string EmptyDefines = std::string(Banner) + Closing;
// Where the defines go: after the banner's three lines.
const std::size_t BannerLength = std::strlen(Banner);

TEST(EffectDefines, EmptyRequestWritesTheBannerAndClosingLineOnly) {
    const ShaderCaps caps = test::DesktopCaps();
    render::ShaderSource source(render::FragmentStage, caps.dialect);
    WriteEffectDefines(EffectFlags(), source);
    EXPECT_EQ(AfterHeader(source, caps), EmptyDefines);
}

TEST(EffectDefines, WritesEffectsInBitOrderAndNeverBitsPastTheTable) {
    const ShaderCaps caps = test::DesktopCaps();
    EffectFlags allowed;
    // Set from the highest bit down, so that the ascending order expected below can only come from
    // the bit numbers. Bits 111 and 127 fit in the mask but lie past the last named effect, 110,
    // and must leave no line behind.
    for (const int bit : {127, 111, 110, 56, 0}) allowed.Set(bit);
    render::ShaderSource source(render::VertexStage, caps.dialect);
    WriteEffectDefines(allowed, source);
    const std::string text = AfterHeader(source, caps);
    const std::string banner = Banner;
    EXPECT_EQ(text, banner +
                        "#define DEBUG_WIREFRAME\n#define MX7_MATERIAL\n"
                        "#define DEBUG_TERRAIN_SPECULAR_MAX\n"
                        "\n/*************************************************/\n\n");
}

// The table names effects 0 to 110. A number outside it gives a null name, and an unknown name
// gives -1, so callers must test for both before using the result.
TEST(EffectDefines, NameTableAndMasksFromNumbers) {
    EXPECT_STREQ(EffectName(0), "DEBUG_WIREFRAME");
    EXPECT_STREQ(EffectName(56), "MX7_MATERIAL");
    EXPECT_STREQ(EffectName(110), "DEBUG_TERRAIN_SPECULAR_MAX");
    EXPECT_EQ(EffectName(111), nullptr);
    EXPECT_EQ(EffectName(-1), nullptr);
    EXPECT_EQ(FindEffect("VIEWPORTLOOKUPSCALE"), 98);
    EXPECT_EQ(FindEffect("NOT_AN_EFFECT"), -1);
    // Numbers of 111 and above name no effect and set nothing.
    EXPECT_EQ(EffectFlags::FromNumbers({0, 111, 127, 200, -1}), EffectFlags(1, 0));
    // The mask is two 64-bit words, low word first. Effect 64 is bit 0 of the second word, and
    // effect 110 is bit 110 - 64 = 46 of it.
    EXPECT_EQ(EffectFlags::FromNumbers({64, 110}), EffectFlags(0, 1ull | 1ull << 46));
}

TEST(EffectDefines, AnEffectInBothMasksIsWrittenOnceAndInNeitherNotAtAll) {
    const ShaderCaps caps = test::DesktopCaps();
    // The request is cut down to the effects that appear in at least one of the two masks.
    // VIEW_TRANSFORMS is in both and MSAA only in the second, while SSAO and HBAO are requested
    // but in neither.
    const test::MaskedDescriptor descriptor(StageStart::Full, {Effect::VIEW_TRANSFORMS},
                                            {Effect::VIEW_TRANSFORMS, Effect::MSAA});
    const std::string text = descriptor.GetSource(
        {Effect::VIEW_TRANSFORMS, Effect::MSAA, Effect::SSAO, Effect::HBAO}, caps);
    EXPECT_EQ(Count(text, "#define VIEW_TRANSFORMS\n"), 1u);
    EXPECT_EQ(Count(text, "#define MSAA\n"), 1u);
    // Counted without the "#define " prefix, so that a mention anywhere in the full start,
    // mandatory fragments included, would also fail.
    EXPECT_EQ(Count(text, "SSAO"), 0u);
    EXPECT_EQ(Count(text, "HBAO"), 0u);
}

TEST(EffectDefines, StartKindsWriteWhatTheyShould) {
    const ShaderCaps caps = test::DesktopCaps();
    const EffectFlags request{Effect::MSAA};
    render::ShaderSource mandatory(render::FragmentStage, caps.dialect);
    WriteMandatoryFragments(mandatory);
    // Taken from the writer itself and not from a literal, so this test checks only how a start is
    // put together. The golden test below checks the wording of the fragments.
    const std::string fragments = AfterHeader(mandatory, caps);
    struct Case {
        StageStart start;
        std::string expected;
    };
    // Full is the defines followed by the fragments, DefinesOnly stops after the closing line, and
    // Bare adds nothing to the header, even though MSAA is requested and allowed.
    const Case cases[] = {
        {StageStart::Full,
         std::string(EmptyDefines).insert(BannerLength, "#define MSAA\n") + fragments},
        {StageStart::DefinesOnly, std::string(EmptyDefines).insert(BannerLength, "#define MSAA\n")},
        {StageStart::Bare, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.start));
        const test::MaskedDescriptor descriptor(c.start, {}, {Effect::MSAA});
        EXPECT_EQ(
            descriptor.GetSource(request, caps),
            render::ShaderUtils::BuildGlslHeader(caps.dialect, render::FragmentStage) + c.expected);
    }
}

// A descriptor's full start is its stage's BeginVertexStage or
// BeginFragmentStage, header included.
TEST(EffectDefines, AFullStartIsItsStagesBeginText) {
    const ShaderCaps caps = test::DesktopCaps();
    const EffectFlags request{Effect::VIEW_TRANSFORMS, Effect::MSAA, Effect::SSAO};
    for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
        SCOPED_TRACE(static_cast<int>(stage));
        const StageStartDescriptor descriptor(stage, StageStart::Full, {Effect::VIEW_TRANSFORMS},
                                              {Effect::MSAA});
        const render::ShaderSource start = stage == ShaderStage::Vertex
                                               ? BeginVertexStage(descriptor, request, caps)
                                               : BeginFragmentStage(descriptor, request, caps);
        const std::string text = descriptor.GetSource(request, caps);
        EXPECT_EQ(text, start.Text());
        const std::uint32_t code =
            stage == ShaderStage::Vertex ? render::VertexStage : render::FragmentStage;
        // A search from the back limited to position 0 is a prefix test: it gives 0 when the text
        // starts with the header and npos otherwise.
        EXPECT_EQ(text.rfind(render::ShaderUtils::BuildGlslHeader(caps.dialect, code), 0), 0u);
        EXPECT_EQ(Count(text, "#define MSAA\n"), 1u);
        EXPECT_EQ(Count(text, "SSAO"), 0u);
    }
}

TEST(MandatoryFragments, EqualTheGoldenText) {
    const ShaderCaps caps = test::DesktopCaps();
    render::ShaderSource source(render::FragmentStage, caps.dialect);
    WriteMandatoryFragments(source);
    const std::string text = AfterHeader(source, caps);
    EXPECT_EQ(text, test::Golden("MandatoryFragments.glsl", text));
    for (const char* define : {"#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X 3.0\n",
                               "#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y 4.0\n",
                               "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X 42.0\n",
                               "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_Y 32.0\n",
                               "#define MATERIAL_SETTINGS_TEXTURE_RESOLUTION 128.0\n"}) {
        // Each value must be there exactly once, and with its decimal point, since the define is
        // matched up to its newline.
        EXPECT_EQ(Count(text, define), 1u) << define;
    }
    // The six files, in order, by their guards.
    std::size_t last = 0;
    for (const char* guard :
         {"MATH_UTILS_INC", "CONVERSION_UTILS_INC", "PACK_UTILS_INC", "UNPACK_UTILS_INC",
          "MULTISAMPLE_TEXTURE_INC", "VIEWPORT_LOOKUP_SCALE_UNIFORMS"}) {
        const std::size_t at = text.find(std::string("#define ") + guard);
        // This has to stop the test: npos is larger than any position, so a missing guard would
        // pass the order check that follows.
        ASSERT_NE(at, std::string::npos) << guard;
        // Strictly greater than the last guard's position proves the order. The "#define " prefix
        // keeps PACK_UTILS_INC from matching inside UNPACK_UTILS_INC.
        EXPECT_GT(at, last) << guard;
        last = at;
    }
    // 56 is the length of the expected tail: one newline, a 53-character line and two newlines.
    // The guards asserted above already make the text longer than that, so the subtraction cannot
    // wrap.
    EXPECT_EQ(text.substr(text.size() - 56),
              "\n/***************************************************/\n\n");
}

}  // namespace
}  // namespace mrth::tarnwick
