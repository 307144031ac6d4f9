// Functions of the shader library's shared files on llvmpipe, each drawn or
// dispatched in a small program of its own and read back against the
// textbook formula computed here: the normal distributions and visibility
// terms of the BRDF files, the filter and fade variants the shadow files
// pick per quality, the two-pass log-luminance reduction and the gathered
// depth downsample.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/ShaderLibrary.h"
#include "hal/render/ShaderSource.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/tests/ShaderProgramGlTest.h"

namespace mrth::render {
namespace {

constexpr double TextbookPi = 3.14159265358979323846;

// A name the store lacks is reported as a non-fatal failure naming it, because a helper that
// returns a value can't use ASSERT_GE. The test body keeps running after it.
std::string LibraryText(const char* name) {
    const std::int32_t id = ShaderLibrary::Store().FindName(name);
    EXPECT_GE(id, 0) << name;
    return ShaderLibrary::GetSource(id);
}

// The lambda runs on the first call and its result is kept, so the check on SetAttributes happens
// once and later calls share one object. The attribute name has to match the one declared in
// FunctionQuadVertex.
const VertexLayout& FunctionQuadLayout() {
    static const VertexLayout layout = [] {
        VertexLayout made;
        const VertexAttributeDesc position =
            VertexAttributeDesc::Make(0, "aPosition", 1, false, 0, 0);
        EXPECT_TRUE(made.SetAttributes(&position, 1));
        return made;
    }();
    return layout;
}

// Corners in clip space, two floats per vertex, in triangle strip order: lower left, lower right,
// upper left, upper right. They cover the whole target, so no pixel keeps what was there before
// the draw.
const std::vector<float> FunctionQuad = {-1, -1, 1, -1, -1, 1, 1, 1};

constexpr const char* FunctionQuadVertex = R"(attribute vec2 aPosition;
out vec2 vTexCoord;
void main()
{
    vTexCoord = aPosition * 0.5 + 0.5;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// Nine significant digits are enough to bring a 32-bit float back unchanged. A whole number prints
// without a point, so 16.0 comes out as "16" and gets ".0" appended; otherwise GLSL would read an
// integer literal. "0.45" and exponent forms such as "1e-05" are floats already and stay as they
// are.
std::string GlslFloat(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

class LibraryFunctionsGlTest : public ShaderProgramGlTest {
protected:
    // Joins the shared quad vertex stage with the given fragment text, both written for the same
    // dialect. On failure it returns 0 after recording the log and the full fragment text, so a
    // caller must check for 0 before using the program. On success the caller deletes it.
    GLuint LinkFragment(const std::string& fragmentBody, const GlslDialect& dialect) {
        ShaderSource vertex(VertexStage, dialect);
        vertex << FunctionQuadVertex;
        ShaderSource fragment(FragmentStage, dialect);
        fragment << fragmentBody;
        std::string log;
        const GLuint program =
            test::LinkProgram(vertex.Text(), fragment.Text(), FunctionQuadLayout(), log);
        EXPECT_NE(program, 0u) << log << "\n" << fragment.Text();
        return program;
    }

    // `expressions` (floats) evaluated after `functions` in a fragment stage,
    // each over a pixel of its own of a row.
    std::vector<float> Evaluate(const std::string& functions,
                                const std::vector<std::string>& expressions) {
        // The expressions become a chain of ifs in one shader function, so a whole table of points
        // costs one program and one draw. `functions` comes first because GLSL needs a function
        // declared before its use.
        std::string body = functions + "float ValueUnderTest(int i)\n{\n";
        for (std::size_t i = 0; i < expressions.size(); ++i) {
            body += "    if (i == " + std::to_string(i) + ") return " + expressions[i] + ";\n";
        }
        // Pixel centres lie at 0.5, 1.5 and so on, and int() cuts them to 0, 1, ..., the index of
        // the expression. -1.0 is what an index without an expression would give.
        body +=
            "    return -1.0;\n}\nvoid main()\n{\n"
            "    gl_FragColor = vec4(ValueUnderTest(int(gl_FragCoord.s)));\n}\n";
        const GLuint program = LinkFragment(body, m_dialect);
        std::vector<float> values;
        // The empty result makes the size check in ExpectFormula fail, so a program that didn't
        // link can't pass as a table without errors.
        if (program == 0) return values;
        const auto width = static_cast<int>(expressions.size());
        const test::RenderTargetForTest target(width, 1);
        test::DrawVertices(program, FunctionQuadLayout(), FunctionQuad, GL_TRIANGLE_STRIP);
        ExpectNoGlError();
        // The value was spread to all four channels; red is enough to read it back.
        for (int x = 0; x < width; ++x) values.push_back(target.Pixel(x, 0)[0]);
        gl.DeleteProgram(program);
        return values;
    }
};

// A function of the BRDF files at one point, with the value its textbook
// formula gives there.
struct FormulaPoint {
    std::string call;
    double expected;
};

// The tolerance is relative, plus 1e-7 for expected values at or near zero, where a relative
// margin alone would demand an exact match. With 2e-3, an expected 0.5 may be off by about 0.001.
// The sizes are asserted first because the loop indexes both vectors together.
void ExpectFormula(const std::vector<FormulaPoint>& points, const std::vector<float>& values,
                   double relative) {
    ASSERT_EQ(values.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(values[i], points[i].expected, std::fabs(points[i].expected) * relative + 1e-7)
            << points[i].call;
    }
}

// Gathers 15 + 9 + 12 = 36 points from three distributions and evaluates them in one draw, a row
// 36 pixels wide. As a check by hand, Blinn-Phong with p = 16 and nh = 1 gives 18 / (2 pi), about
// 2.865.
TEST_F(LibraryFunctionsGlTest, NormalDistributionsFollowTheirFormulas) {
    std::vector<FormulaPoint> points;
    // Normalised Blinn-Phong: (p + 2) / 2 pi cos^p.
    for (const double p : {1.0, 16.0, 80.0}) {
        for (const double nh : {0.0, 0.45, 0.9, 0.995, 1.0}) {
            points.push_back({"BlinnPhongDistribution(" + GlslFloat(p) + ", " + GlslFloat(nh) + ")",
                              (p + 2.0) / (2.0 * TextbookPi) * std::pow(nh, p)});
        }
    }
    // GGX (Trowbridge-Reitz) with alpha = roughness^2:
    // alpha^2 / (pi ((alpha^2 - 1) cos^2 + 1)^2). The text guards the
    // denominator with 1e-4; the points keep that below a part in 500.
    for (const double g : {0.5, 0.75, 1.0}) {
        for (const double nh : {0.1, 0.5, 0.9}) {
            // The shader takes the roughness g, so alpha squared is g to the fourth: 0.5 gives
            // 0.0625.
            const double a2 = std::pow(g, 4.0);
            const double t = (a2 - 1.0) * nh * nh + 1.0;
            // Keeps the points where the guard is negligible. The tightest is g = 0.5, nh = 0.9: t
            // = 1 - 0.9375 * 0.81 = 0.2406 and t * t = 0.0579, against which 1e-4 is 0.17 percent,
            // just inside the 2e-3 tolerance used below. A smoother or more head-on point would
            // stop here rather than fail as a formula error.
            ASSERT_GT(t * t, 0.05);
            points.push_back({"GGXDistribution(" + GlslFloat(g) + ", " + GlslFloat(nh) + ")",
                              a2 / (TextbookPi * t * t)});
        }
    }
    // Beckmann with slope m: exp(-tan^2 / m^2) / (pi m^2 cos^4).
    for (const double m : {0.2, 0.5, 0.8}) {
        // Working from an angle keeps the cosine and tangent consistent. At theta = 0 the
        // exponential is 1 and m = 0.5 gives 1 / (0.25 pi), about 1.273. At m = 0.2, theta = 0.9
        // the value is about 3e-16, so the absolute 1e-7 in ExpectFormula decides there.
        for (const double theta : {0.0, 0.2, 0.5, 0.9}) {
            const double c = std::cos(theta);
            const double tan = std::tan(theta);
            points.push_back(
                {"BeckmannDistribution(" + GlslFloat(m) + ", " + GlslFloat(c) + ")",
                 std::exp(-tan * tan / (m * m)) / (TextbookPi * m * m * std::pow(c, 4.0))});
        }
    }
    // The calls keep the order of the points, which is what ties pixel i to points[i].
    std::vector<std::string> calls;
    for (const FormulaPoint& point : points) calls.push_back(point.call);
    ExpectFormula(points, Evaluate(LibraryText("lighting/brdf/NDF.inc"), calls), 2e-3);
}

TEST_F(LibraryFunctionsGlTest, VisibilityTermsFollowTheirFormulas) {
    std::vector<FormulaPoint> points;
    // Schlick's approximation of Smith's term for a Blinn-Phong power p,
    // G / (n.l n.v) = 1 / ((n.l (1 - k) + k) (n.v (1 - k) + k)) with
    // k = sqrt(2 / pi) times the Beckmann slope sqrt(2 / (p + 2)). The
    // text's guard of 1e-4 stays below a part in 800 at these points.
    for (const double p : {2.0, 16.0, 128.0}) {
        for (const auto& [nl, nv] : {std::pair{1.0, 1.0}, std::pair{0.3, 0.8}, std::pair{0.6, 0.35},
                                     std::pair{0.9, 0.5}}) {
            // For p = 2 this is 0.798 * 0.707 = 0.564. The pair (1, 1) gives 1 whatever k is,
            // since both factors become (1 - k) + k; the other pairs are the ones sensitive to k.
            const double k = std::sqrt(2.0 / TextbookPi) * std::sqrt(2.0 / (p + 2.0));
            points.push_back({"SchlickSmithVisibility(" + GlslFloat(p) + ", " + GlslFloat(nl) +
                                  ", " + GlslFloat(nv) + ")",
                              1.0 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k))});
        }
    }
    // Kelemen and Szirmay-Kalos: G / (n.l n.v) = 2 / (1 + l.v), the text
    // given l.h of the half vector between l and v.
    const double light[3][3] = {{0.0, 0.0, 1.0}, {0.6, 0.0, 0.8}, {0.0, -0.28, 0.96}};
    // All rows of both tables have unit length (0.48, 0.6, 0.64: 0.2304 + 0.36 + 0.4096 = 1), so
    // the plain dot product below is the cosine. No pair points in opposite directions, which
    // would leave normalize() a zero vector and the formula a zero divisor.
    const double view[3][3] = {{0.0, 0.0, 1.0}, {-0.8, 0.0, 0.6}, {0.48, 0.6, 0.64}};
    for (const auto& l : light) {
        for (const auto& v : view) {
            const auto vec = [](const double* x) {
                return "vec3(" + GlslFloat(x[0]) + ", " + GlslFloat(x[1]) + ", " + GlslFloat(x[2]) +
                       ")";
            };
            // For unit vectors 2 (l.h)^2 = 1 + l.v, so the expected value equals 1 / (l.h)^2. With
            // l = (0.6, 0, 0.8) and v = (-0.8, 0, 0.6), l.v is 0, l.h is 0.7071 and both forms
            // give 2.
            const double lv = l[0] * v[0] + l[1] * v[1] + l[2] * v[2];
            points.push_back({"KelemenSzirmayKalosVisibility(dot(" + vec(l) + ", normalize(" +
                                  vec(l) + " + " + vec(v) + ")))",
                              2.0 / (1.0 + lv)});
        }
    }
    std::vector<std::string> calls;
    for (const FormulaPoint& point : points) calls.push_back(point.call);
    ExpectFormula(points, Evaluate(LibraryText("lighting/brdf/VisFunc.inc"), calls), 2e-3);
}

// The shadow files name their filters by macro; stand-ins that return a
// value of their own show which one each quality picked.
constexpr const char* ShadowFilterStandIns = R"(#define SHADOW_SAMPLER sampler2D
#define MAX_ATLAS_CASCADES 4
float ShadowDepthMapFilter2x2Box(SHADOW_SAMPLER m, vec4 t, vec2 s, vec4 e) { return 0.5; }
float ShadowDepthMapFilter4x4BoxApprox(SHADOW_SAMPLER m, vec4 t, vec2 s, vec4 e) { return 0.6; }
float ShadowDepthMapFilter4x4Box(SHADOW_SAMPLER m, vec4 t, vec2 s, vec4 e) { return 0.7; }
float ShadowDepthMapDiskFilter8Tap(SHADOW_SAMPLER m, vec4 t, vec2 s, vec4 e) { return 0.8; }
float ShadowTranslucencyMapFilter2x2Box(sampler2D m, vec2 t, vec2 s) { return 0.2; }
float ShadowTranslucencyMapFilter4x4BoxApprox(sampler2D m, vec2 t, vec2 s, vec4 e) { return 0.3; }
float ShadowTranslucencyMapFilter4x4Box(sampler2D m, vec2 t, vec2 s, vec4 e) { return 0.4; }
uniform sampler2D uShadowMapForTest;
uniform sampler2D uTranslucencyMapForTest;
)";

// The enumerators index the two arrays below, so their order must stay the same as the arrays'.
// There is no translucency entry for Disk8Tap, so a case may name it for depth but not for
// translucency.
enum ShadowFilter { Box2x2, Box4x4Approx, Box4x4, Disk8Tap };
// These repeat the return values written into ShadowFilterStandIns and have to change with them.
// They are all different, so a wrong choice of filter shows in the pixel.
constexpr double DepthStandIn[] = {0.5, 0.6, 0.7, 0.8};
constexpr double TranslucencyStandIn[] = {0.2, 0.3, 0.4};

// Both files fade over a view depth of 1 here: the standard fade a quarter
// of the way to 1, the smooth one (smoothstep from 0 to 2) half of it.
double ShadowFaded(double value, bool smooth) {
    // The fade moves the filtered value towards 1, fully lit. 0.6 with the standard fade gives 0.6
    // + 0.4 * 0.25 = 0.7; 0.7 with the smooth one gives 0.85. smoothstep(0, 2, 1) is 0.5 * 0.5 *
    // (3 - 1) = 0.5, hence the half.
    return smooth ? value + (1.0 - value) * 0.5 : value + (1.0 - value) * 0.25;
}

// One row of a quality table: the macro and device that go into the shader, then the filters and
// the fade expected to come out.
struct ShadowCase {
    const char* quality;
    bool mobile;
    ShadowFilter depth;
    ShadowFilter translucency;
    bool smooth;
};

// The sun's quality table, and on a mobile device each quality taking the
// filters of the one below it, as the point lights do.
const ShadowCase SunCases[] = {
    {"SHADOWS_QUALITY_LOW", false, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_MED", false, Box4x4Approx, Box2x2, false},
    {"SHADOWS_QUALITY_HIGH", false, Box4x4, Box4x4Approx, true},
    {"SHADOWS_QUALITY_ULTRA", false, Box4x4, Box4x4, true},
    {"SHADOWS_QUALITY_LOW", true, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_MED", true, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_HIGH", true, Box4x4Approx, Box2x2, true},
    {"SHADOWS_QUALITY_ULTRA", true, Box4x4, Box4x4Approx, true},
};

// On mobile the filter moves down a row but the fade doesn't: HIGH takes MED's 4x4 approximation
// and keeps the smooth fade. LOW has no row below it and keeps the 2x2 box.
const ShadowCase PointCases[] = {
    {"SHADOWS_QUALITY_LOW", false, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_MED", false, Box4x4Approx, Box2x2, false},
    {"SHADOWS_QUALITY_HIGH", false, Box4x4, Box2x2, true},
    {"SHADOWS_QUALITY_ULTRA", false, Disk8Tap, Box2x2, true},
    {"SHADOWS_QUALITY_LOW", true, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_MED", true, Box2x2, Box2x2, false},
    {"SHADOWS_QUALITY_HIGH", true, Box4x4Approx, Box2x2, true},
    {"SHADOWS_QUALITY_ULTRA", true, Box4x4, Box2x2, true},
};

// These lines have to stand before the library text, whose preprocessor conditions are decided as
// it is read. The same string labels the failing case in the traces.
std::string ShadowSwitches(const ShadowCase& c, bool translucent) {
    std::string out = std::string("#define ") + c.quality + "\n";
    if (c.mobile) out += "#define QUARNEL_MOBILE\n";
    if (translucent) out += "#define TRANSLUCENT_SHADOWS\n";
    return out;
}

TEST_F(LibraryFunctionsGlTest, SunShadowsPickTheirFiltersByQualityAndDevice) {
    // One cascade that holds every point: the sphere of the first, or the
    // first's empty atlas rectangle at coordinate 0; view depth 1, inside the
    // full-quality depth.
    const std::string declarations =
        std::string(ShadowFilterStandIns) + R"(uniform vec4 uCascadeWorldBoundingSpheres[4];
uniform mat4 uSunlightViewProjTexMatrix[4];
uniform vec4 uSunlightProjTexMatScale[4];
uniform vec4 uSunlightProjTexMatOffset[4];
uniform vec4 uCascadeMinAtlasExtents[4];
uniform vec4 uCascadeMaxAtlasExtents[4];
uniform vec4 uMappingParams;
uniform vec4 uSunlightFadeAttenParams;
uniform float uLowShadowQualityDepth;
)";
    // The cascade that was picked goes out in green, so one pixel shows both the attenuation and
    // the choice of cascade.
    const std::string body = R"(void main()
{
    int cascade;
    float a = SunlightShadowAtten(vec3(0.0), vec3(0.0), 1.0, uShadowMapForTest, uTranslucencyMapForTest, 1.0, cascade);
    gl_FragColor = vec4(a, float(cascade), 0.0, 1.0);
}
)";
    for (const ShadowCase& c : SunCases) {
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(ShadowSwitches(c, translucent));
            const GLuint program =
                LinkFragment(ShadowSwitches(c, translucent) + declarations +
                                 LibraryText("Shared/DirLightShadowMapping.inc") + body,
                             m_dialect);
            ASSERT_NE(program, 0u);
            // Array elements and uniforms not set here keep the zero that GL gives them at link
            // time; the empty atlas rectangle comes from that.
            test::SetUniform4f(program, "uCascadeWorldBoundingSpheres[0]", 0, 0, 0, 1e6f);
            test::SetUniform4f(program, "uMappingParams", 1.0f / 2048, 0, 1, 4);
            // The fade factors in ShadowFaded, a half and a quarter, hold for these values at view
            // depth 1 and have to be worked out again if either changes.
            test::SetUniform4f(program, "uSunlightFadeAttenParams", 0, 2, 0.25f, 0);
            test::SetUniform1f(program, "uLowShadowQualityDepth", 100.0f);
            const test::RenderTargetForTest target(1, 1);
            test::DrawVertices(program, FunctionQuadLayout(), FunctionQuad, GL_TRIANGLE_STRIP);
            ExpectNoGlError();
            // With translucency the darker of the two results counts. The largest translucency
            // value, 0.4, is below the smallest depth value, 0.5, so the translucent run shows the
            // translucency filter alone, and the opaque run is the one that checks the depth
            // filter.
            const double filtered =
                translucent ? std::min(DepthStandIn[c.depth], TranslucencyStandIn[c.translucency])
                            : DepthStandIn[c.depth];
            const std::vector<float> pixel = target.Pixel(0, 0);
            EXPECT_NEAR(pixel[0], ShadowFaded(filtered, c.smooth), 1e-5);
            // Exact comparison works because a cascade index of 0 converts to float without
            // rounding.
            EXPECT_EQ(pixel[1], 0.0f);
            gl.DeleteProgram(program);
        }
    }
}

TEST_F(LibraryFunctionsGlTest, PointLightShadowsPickTheirFiltersByQualityAndDevice) {
    const std::string declarations =
        std::string(ShadowFilterStandIns) + R"(struct CubeMapFaceUVExtents
{
    highp vec4 FaceUVExtentsPosX;
    highp vec4 FaceUVExtentsNegX;
    highp vec4 FaceUVExtentsPosY;
    highp vec4 FaceUVExtentsNegY;
    highp vec4 FaceUVExtentsPosZ;
    highp vec4 FaceUVExtentsNegZ;
};
struct PointLightSMConsts
{
    highp vec4 EnabledFadeViewParams;
    highp vec4 FilterBiasParams;
    highp vec2 AtlasFaceUVScale;
    highp vec2 AtlasFaceUVTexelSize;
    CubeMapFaceUVExtents AtlasFaceUVExtents;
};
)";
    // The constants are built in the shader, so this test sets no uniforms. A GLSL struct
    // constructor takes its arguments in field order, so the call has to follow PointLightSMConsts
    // above; all six cube faces share the rectangle e.
    const std::string body = R"(void main()
{
    vec4 e = vec4(0.0, 0.0, 1.0, 1.0);
    PointLightSMConsts c = PointLightSMConsts(vec4(1.0, 0.0, 2.0, 0.25), vec4(0.0, 0.0, 0.0, 1.0), vec2(1.0), vec2(1.0 / 512.0), CubeMapFaceUVExtents(e, e, e, e, e, e));
    gl_FragColor = vec4(PointLightShadowAtten(vec3(0.0, 0.0, 1.0), 1.0, 0.25, 1.0, c, uShadowMapForTest));
}
)";
    // The translucent switch stays off here, so a single run per row covers the depth filter and
    // the fade.
    for (const ShadowCase& c : PointCases) {
        SCOPED_TRACE(ShadowSwitches(c, false));
        const GLuint program =
            LinkFragment(ShadowSwitches(c, false) + declarations +
                             LibraryText("Shared/PointLightShadowMapping.inc") + body,
                         m_dialect);
        ASSERT_NE(program, 0u);
        const test::RenderTargetForTest target(1, 1);
        test::DrawVertices(program, FunctionQuadLayout(), FunctionQuad, GL_TRIANGLE_STRIP);
        ExpectNoGlError();
        EXPECT_NEAR(target.Pixel(0, 0)[0], ShadowFaded(DepthStandIn[c.depth], c.smooth), 1e-5);
        gl.DeleteProgram(program);
    }
}

// Returns a program the caller must delete, or 0 with the driver's message in `log`; on success
// `log` is left as it was. Both failure paths delete the object they had created.
GLuint LinkComputeProgram(const std::string& text, std::string& log) {
    const GLuint shader = gl.CreateShader(GL_COMPUTE_SHADER);
    const char* source = text.c_str();
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A fixed buffer serves both stages; GL cuts a longer message to the size it is given.
    std::string info(4096, '\0');
    if (ok != GL_TRUE) {
        gl.GetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, info.data());
        log = info;
        gl.DeleteShader(shader);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, shader);
    gl.LinkProgram(program);
    // An attached shader is only marked for deletion, so it lasts as long as the program and goes
    // with it. Neither the link failure path nor the caller has to handle it.
    gl.DeleteShader(shader);
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        gl.GetProgramInfoLog(program, static_cast<GLsizei>(info.size()), nullptr, info.data());
        log = info;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

TEST_F(LibraryFunctionsGlTest, TwoPassReductionGivesTheLogAverageLuminance) {
    // Compute shaders became core in GL 4.3, so an older dialect skips the test before any object
    // is made.
    if (m_dialect.Version() < 430) GTEST_SKIP() << "no compute stages on this device";
    const std::string reduction = LibraryText("RGBLogLuminanceCompute.inc");
    ShaderSource first(ComputeStage, m_dialect);
    first << reduction << R"(uniform sampler2D sSourceTex;
uniform ivec2 uSourceSize;
void main()
{
    LogLuminanceFirstPass(sSourceTex, uSourceSize);
}
)";
    ShaderSource second(ComputeStage, m_dialect);
    // Several invocations run the second pass and arrive at a result, but one of them stores it,
    // so the single texel gets one write.
    second << reduction << R"(layout(r32f, binding = 0) uniform writeonly image2D uAverageLuminance;
uniform uint uGroups;
uniform float uTexels;
void main()
{
    float l = LogLuminanceSecondPass(uGroups, uTexels);
    if (gl_LocalInvocationIndex == 0u)
        imageStore(uAverageLuminance, ivec2(0), vec4(l));
}
)";
    std::string log;
    const GLuint firstPass = LinkComputeProgram(first.Text(), log);
    ASSERT_NE(firstPass, 0u) << log;
    const GLuint secondPass = LinkComputeProgram(second.Text(), log);
    ASSERT_NE(secondPass, 0u) << log;

    // Sizes that leave part of the edge groups empty; the larger one has
    // more groups than the second pass has invocations.
    for (const auto& [width, height] : {std::pair{19, 13}, std::pair{130, 70}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        std::vector<float> texels;
        double logSum = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float r = static_cast<float>(x + 1) / static_cast<float>(width);
                const float g = static_cast<float>(y + 1) / static_cast<float>(height);
                const float b = static_cast<float>((x * 7 + y * 3) % 11) * 0.5f;
                texels.insert(texels.end(), {r, g, b, 1.0f});
                // The expected value has to use the same 1e-4 offset and weights as the shader.
                // The offset keeps the logarithm finite for black texels. Summing in double keeps
                // rounding over 9100 texels far below the tolerance.
                logSum += std::log(1e-4 + 0.2125 * r + 0.7154 * g + 0.0721 * b);
            }
        }
        // The exponential of the mean logarithm is the geometric mean, which a few bright texels
        // move less than they would an arithmetic mean.
        const double expected = std::exp(logSum / (width * height));
        const GLuint source =
            test::MakeTexture2D(GL_RGBA32F, width, height, GL_RGBA, GL_FLOAT, texels.data(), 0);
        // Rounds up so that the remainder gets a group too: 19 x 13 gives 3 x 2 = 6 groups and 130
        // x 70 gives 17 x 9 = 153. Rounding down would lose the right and upper edges.
        const GLuint groupsX = static_cast<GLuint>((width + 7) / 8);
        const GLuint groupsY = static_cast<GLuint>((height + 7) / 8);
        const GLuint groups = groupsX * groupsY;

        GLuint sums = 0;
        gl.GenBuffers(1, &sums);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, sums);
        // One float per group, so 24 bytes for the small size and 612 for the large. With no
        // initial data the contents are undefined until the first pass writes them.
        gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(groups * sizeof(float)),
                      nullptr, GL_DYNAMIC_COPY);
        gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, sums);
        GLuint average = 0;
        // The result texture goes on unit 1 because the first pass reads its source from unit 0,
        // and binding here would otherwise replace it.
        gl.ActiveTexture(GL_TEXTURE1);
        gl.GenTextures(1, &average);
        gl.BindTexture(GL_TEXTURE_2D, average);
        gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_R32F, 1, 1);
        // Image units and storage buffer bindings are numbered separately, so both can use 0. The
        // format matches the r32f in the shader's layout.
        gl.BindImageTexture(0, average, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32F);

        // Uniform2iv and DispatchCompute act on the current program and nothing here selects one
        // directly, so they depend on this call having made firstPass current. The SetUniform1f
        // for secondPass below does the same for the second dispatch.
        test::SetUniform1i(firstPass, "sSourceTex", 0);
        const GLint size[2] = {width, height};
        gl.Uniform2iv(gl.GetUniformLocation(firstPass, "uSourceSize"), 1, size);
        gl.DispatchCompute(groupsX, groupsY, 1);
        // Storage writes are not ordered between dispatches by themselves; without this barrier
        // the second pass could read sums that haven't arrived.
        gl.MemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
        test::SetUniform1f(secondPass, "uTexels", static_cast<float>(width * height));
        gl.Uniform1uiv(gl.GetUniformLocation(secondPass, "uGroups"), 1, &groups);
        gl.DispatchCompute(1, 1, 1);
        // Makes the image store visible to GetTexImage, which is a different kind of access from
        // the one the first barrier covers.
        gl.MemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);

        float result = -1.0f;
        // Reads the texture bound to the active unit, which is still unit 1, so the switch back to
        // unit 0 has to wait until after this.
        gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, &result);
        ExpectNoGlError();
        EXPECT_NEAR(result, expected, expected * 1e-4);

        gl.DeleteTextures(1, &average);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.DeleteTextures(1, &source);
        gl.DeleteBuffers(1, &sums);
    }
    gl.DeleteProgram(firstPass);
    gl.DeleteProgram(secondPass);
}

// Draws the downsample twice, with and without texture gather, and holds both paths to the same
// exact result.
TEST_F(LibraryFunctionsGlTest, DepthDownsampleKeepsTheNearestOfEachFour) {
    // 6 x 4 depths down to 3 x 2: each output the smallest of its block.
    constexpr int Width = 6, Height = 4;
    std::vector<float> depths;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Sixteenths from 1/16 to 13/16 are exact in binary, so the outputs can be compared
            // with EXPECT_EQ. The pattern moves the minimum around inside the blocks, so a shader
            // that read one fixed corner would be caught.
            depths.push_back(static_cast<float>((x * 5 + y * 11) % 13 + 1) / 16.0f);
        }
    }
    const std::string body =
        LibraryText("Shared/MultisampleTexture.inc") + LibraryText("DepthDownsample.fs");
    GlslDialect withoutGather = m_dialect;
    // Turning the flag off in a copy makes the fallback text run even on a driver that has gather.
    withoutGather.textureGather = false;
    for (const GlslDialect& dialect : {m_dialect, withoutGather}) {
        SCOPED_TRACE(dialect.textureGather ? "texture gather" : "the header's four reads");
        const GLuint source =
            test::MakeTexture2D(GL_R32F, Width, Height, GL_RED, GL_FLOAT, depths.data(), 0);
        const GLuint program = LinkFragment(body, dialect);
        ASSERT_NE(program, 0u);
        test::SetUniform1i(program, "sDepthTex", 0);
        test::SetUniform4f(program, "uSamplePixelSizeAndIteration", 1.0f / Width, 1.0f / Height,
                           Width, Height);
        const test::RenderTargetForTest target(Width / 2, Height / 2);
        test::DrawVertices(program, FunctionQuadLayout(), FunctionQuad, GL_TRIANGLE_STRIP);
        ExpectNoGlError();
        for (int y = 0; y < Height / 2; ++y) {
            for (int x = 0; x < Width / 2; ++x) {
                const auto at = [&](int dx, int dy) {
                    // Rows of the source are Width apart. For output (2, 0) the four depths are 8,
                    // 13, 6 and 11 sixteenths, so 6/16 = 0.375 is expected.
                    return depths[static_cast<std::size_t>((2 * y + dy) * Width + 2 * x + dx)];
                };
                const float nearest = std::min({at(0, 0), at(1, 0), at(0, 1), at(1, 1)});
                EXPECT_EQ(target.Pixel(x, y)[0], nearest) << x << "," << y;
            }
        }
        gl.DeleteProgram(program);
        gl.DeleteTextures(1, &source);
    }
}

}  // namespace
}  // namespace mrth::render
