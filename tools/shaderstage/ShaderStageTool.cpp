// Prints one stage of the shader library, or both stages of a program, for
// a request given by effect names. A stage whose body is not written yet is
// its start, then (with --texts) the shared declarations, the sunlight and
// point-light shadow texts, the point-light functions, the irradiance and
// HDR functions and the atlas lookup, closed by a trivial main so the text
// compiles as it stands. --compile also compiles it on the machine's GL
// driver (a hidden window; Xvfb will do); with --stage program both stages
// are printed and linked.
//
//   shaderstage --program Water|ModelGeometry|1 --stage vertex|fragment|program
//               [--effects NAME,NAME...] [--texts] [--atlas-mode 0|1|2]
//               [--glsl 450] [--no-shadow-samplers] [--vendor N]
//               [--texel-offset N] [--compile]

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "hal/render/GlDispatch.h"
#include "rendertest/ShaderGlHarness.h"
#include "shaderstage/LibraryTextSample.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"

namespace {

using namespace mrth::tarnwick;

struct Options {
    int program = 0;
    ShaderStage stage = ShaderStage::Fragment;
    bool wholeProgram = false;
    EffectFlags request;
    bool texts = false;
    std::int32_t atlasMode = AtlasClamp;
    bool compile = false;
    ShaderCaps caps;
};

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "shaderstage: %s\n"
                 "usage: shaderstage --program NAME|1..28 --stage vertex|fragment|program\n"
                 "                   [--effects NAME,NAME...] [--texts] [--atlas-mode 0|1|2]\n"
                 "                   [--glsl 450] [--no-shadow-samplers] [--vendor N]\n"
                 "                   [--texel-offset N] [--compile]\n",
                 problem);
    return 2;
}

// A desktop GL 4.5 device; options change it.
ShaderCaps DefaultCaps() {
    ShaderCaps caps;
    caps.dialect.major = 4;
    caps.dialect.minor = 50;
    caps.dialect.textureGather = caps.dialect.shaderTextureLod = true;
    caps.dialect.multisampleTextures = caps.dialect.uniformBuffers = true;
    caps.dialect.maxTexelOffset = caps.maxTexelOffset = 7;
    caps.shadowSamplers = caps.srgbTextures = caps.textureLod = caps.textureGrad = true;
    caps.depthClamp = true;
    return caps;
}

bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1000000 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

int FindProgram(const char* text) {
    int number = 0;
    if (ParseInt(text, number))
        return number >= 1 && number <= ShaderProgramTable::EntryCount ? number : 0;
    for (int program = 1; program <= ShaderProgramTable::EntryCount; ++program) {
        if (std::strcmp(ShaderProgramTable::ProgramName(program), text) == 0) return program;
    }
    return 0;
}

// Returns the unknown name, or empty when all are effects.
std::string ParseEffects(std::string_view list, EffectFlags& request) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (!name.empty()) {
            const int effect = FindEffect(name);
            if (effect < 0) return std::string(name);
            request.Set(effect);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return {};
}

// The stage's text; a stage without a written body gets the sample texts
// (with --texts) and a trivial main.
std::string StageText(const ShaderDescriptor& descriptor, const Options& options) {
    std::string text = descriptor.GetSource(options.request, options.caps);
    if (text.find("void main()") != std::string::npos) return text;
    if (options.texts) {
        text += test::LibraryTextSample(options.caps, options.atlasMode, descriptor.Stage());
    }
    return text + test::TrivialMain(descriptor.Stage());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    options.caps = DefaultCaps();
    bool stageGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int number = 0;
        if (arg == "--program" && hasValue) {
            options.program = FindProgram(argv[++i]);
            if (options.program == 0) return Usage("unknown program");
        } else if (arg == "--stage" && hasValue) {
            const std::string_view stage = argv[++i];
            if (stage != "vertex" && stage != "fragment" && stage != "program")
                return Usage("stage is vertex, fragment or program");
            options.stage = stage == "vertex" ? ShaderStage::Vertex : ShaderStage::Fragment;
            options.wholeProgram = stage == "program";
            stageGiven = true;
        } else if (arg == "--effects" && hasValue) {
            const std::string unknown = ParseEffects(argv[++i], options.request);
            if (!unknown.empty()) return Usage(("unknown effect " + unknown).c_str());
        } else if (arg == "--texts") {
            options.texts = true;
        } else if (arg == "--atlas-mode" && hasValue && ParseInt(argv[++i], number)) {
            options.atlasMode = number;
        } else if (arg == "--glsl" && hasValue && ParseInt(argv[++i], number) && number >= 110) {
            options.caps.dialect.major = number / 100;
            options.caps.dialect.minor = number % 100;
        } else if (arg == "--no-shadow-samplers") {
            options.caps.shadowSamplers = false;
        } else if (arg == "--vendor" && hasValue && ParseInt(argv[++i], number)) {
            options.caps.vendor = number;
        } else if (arg == "--texel-offset" && hasValue && ParseInt(argv[++i], number)) {
            options.caps.maxTexelOffset = options.caps.dialect.maxTexelOffset = number;
        } else if (arg == "--compile") {
            options.compile = true;
        } else {
            return Usage(("bad argument " + std::string(arg)).c_str());
        }
    }
    if (options.program == 0 || !stageGiven) return Usage("--program and --stage are needed");

    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(options.program);
    const std::string vertex = StageText(*entry.vertex, options);
    const std::string fragment = StageText(*entry.fragment, options);
    if (options.wholeProgram) {
        std::printf("// Vertex stage\n%s\n// Fragment stage\n%s", vertex.c_str(), fragment.c_str());
    } else {
        const std::string& text = options.stage == ShaderStage::Vertex ? vertex : fragment;
        std::fwrite(text.data(), 1, text.size(), stdout);
    }

    if (!options.compile) return 0;
    std::string error;
    // A core context for the newer dialects, a compatibility one for the old.
    const bool core = options.caps.dialect.Version() >= 330;
    const auto context =
        mrth::render::test::GlContextScope::Create(core ? 4 : 0, core ? 5 : 0, error);
    if (context == nullptr) {
        std::fprintf(stderr, "shaderstage: no GL context: %s\n", error.c_str());
        return 1;
    }
    std::string log;
    if (options.wholeProgram) {
        const GLuint program = mrth::render::test::LinkProgram(vertex, fragment, {}, log);
        if (program == 0) {
            std::fprintf(stderr, "shaderstage: does not link:\n%s\n", log.c_str());
            return 1;
        }
        mrth::render::gl.DeleteProgram(program);
        std::fprintf(stderr, "shaderstage: compiles and links\n");
        return 0;
    }
    const GLenum kind =
        options.stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    const std::string& text = options.stage == ShaderStage::Vertex ? vertex : fragment;
    if (!mrth::render::test::CompileStage(kind, text, log)) {
        std::fprintf(stderr, "shaderstage: does not compile:\n%s\n", log.c_str());
        return 1;
    }
    std::fprintf(stderr, "shaderstage: compiles\n");
    return 0;
}
