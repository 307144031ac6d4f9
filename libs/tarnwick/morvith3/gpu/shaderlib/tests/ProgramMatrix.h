#pragma once
// The cases each program of the shader library is compiled for in the GL
// tests: the empty request, each variant bit alone and the combinations the
// bodies assume, every one completed to the program's valid set, and the
// library's own switches that no request writes. Also the device variants
// and the log folder the compile matrix writes to.

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"

namespace mrth::tarnwick::test {

struct ProgramTexts {
    std::string vertex;
    std::string fragment;
};

// A request, and defines put in front of both stages' texts (after the
// version line) for the switches the library reacts to but no request
// writes.
struct ProgramCase {
    EffectFlags request;
    const char* switches = "";
};

inline std::string WithSwitches(std::string text, const char* switches) {
    if (*switches == '\0') return text;
    const std::size_t version = text.find("#version");
    const std::size_t line = version == std::string::npos ? 0 : text.find('\n', version) + 1;
    return text.insert(line, switches);
}

inline ProgramTexts BuildProgram(int program, const ProgramCase& c, const ShaderCaps& caps) {
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(program);
    return {WithSwitches(entry.vertex->GetSource(c.request, caps), c.switches),
            WithSwitches(entry.fragment->GetSource(c.request, caps), c.switches)};
}

// Every program of the library.
inline constexpr int WrittenPrograms[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                          15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

inline bool AnyShadowQuality(const EffectFlags& request) {
    return request.Has(Effect::SHADOWS_QUALITY_LOW) || request.Has(Effect::SHADOWS_QUALITY_MED) ||
           request.Has(Effect::SHADOWS_QUALITY_HIGH) || request.Has(Effect::SHADOWS_QUALITY_ULTRA);
}

// The request made valid for the program: FlatColour2D reads its colour
// input always; sunlight and point-light shadows need a quality.
inline EffectFlags CompleteRequest(int program, EffectFlags request) {
    if (program == 17) request.Set(Effect::VERTEX_COLOUR);
    // The lit models' fragment reads the scattering varyings, which the
    // vertex stage writes only with the sun.
    if ((program == 1 || program == 7) && request.Has(Effect::LIGHT_SCATTERING))
        request.Set(Effect::SUNLIGHT_DIRECT_LIGHTING);
    if ((request.Has(Effect::SUNLIGHT_SHADOWS) || request.Has(Effect::POINT_LIGHT_SHADOWS)) &&
        !AnyShadowQuality(request))
        request.Set(Effect::SHADOWS_QUALITY_LOW);
    return request;
}

// The library's switches that no descriptor writes, with the requests that
// reach the code they change. Common.inc picks the mod pack whenever it is
// read, so the other pack is compiled with Common.inc marked as read.
struct LibrarySwitchCase {
    int program;
    const char* switches;
    EffectFlags request;
};
inline const LibrarySwitchCase LibrarySwitchCases[] = {
    {1, "#define BAKED_SRGB_TO_LINEAR\n", {Effect::GAMMA_CORRECT_INPUTS, Effect::VERTEX_COLOUR}},
    {1, "#define SHADER_LIB_COMMON_INC\n#define USE_ARAS_PACK\n", {}},
    {6, "#define HEAT_HAZE\n", {}},
    {6, "#define HEAT_HAZE\n", {Effect::MX7_MATERIAL, Effect::HDR_SCALE}},
    {7, "#define OGLES2_BACKEND\n", {Effect::CLIP_PLANE, Effect::CLIP_PLANE_CLAMP}},
    {7, "#define OGLES2_BACKEND\n",
     {Effect::MX7_MATERIAL, Effect::CLIP_PLANE, Effect::CLIP_PLANE_CLAMP}},
    {11, "#define WATER_WAVES\n", {}},
    {11, "#define WATER_WAVES\n",
     {Effect::WATER_NORMAL_MAPS, Effect::SPECULAR_LIGHTING, Effect::SUNLIGHT_DIRECT_LIGHTING}},
    {21, "#define GENERATE_NORMALS\n", {}},
    {21, "#define GENERATE_NORMALS\n", {Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}},
    {22, "#define GENERATE_NORMALS\n", {}},
    {22, "#define GENERATE_NORMALS\n", {Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}},
};

inline std::vector<EffectFlags> ValidRequests(int program) {
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(program);
    const EffectFlags all = entry.vertex->EffectMask() | entry.vertex->VariantMask() |
                            entry.fragment->EffectMask() | entry.fragment->VariantMask();
    std::vector<EffectFlags> requests{EffectFlags()};
    for (int bit = 0; bit < EffectCount; ++bit) {
        if (all.Test(bit)) requests.push_back(EffectFlags().Set(bit));
    }
    // Everything at once (the first quality listed wins), then each shadow
    // quality with shadows, translucency and the debug view.
    requests.push_back(all);
    if (all.Has(Effect::SUNLIGHT_SHADOWS)) {
        for (const Effect quality : {Effect::SHADOWS_QUALITY_LOW, Effect::SHADOWS_QUALITY_MED,
                                     Effect::SHADOWS_QUALITY_HIGH, Effect::SHADOWS_QUALITY_ULTRA}) {
            requests.push_back({Effect::SUNLIGHT_SHADOWS, quality, Effect::TRANSLUCENT_SHADOWS});
            requests.push_back({Effect::SUNLIGHT_SHADOWS, Effect::SUNLIGHT_DIRECT_LIGHTING, quality,
                                Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE,
                                Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE});
        }
    }
    if (all.Has(Effect::MSAA)) requests.push_back({Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE});
    // Combinations the bodies are written for, where the program takes them.
    const EffectFlags combinations[] = {
        {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP},
        {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP, Effect::PER_FRAGMENT_TANGENTS},
        {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP, Effect::MX7_MATERIAL},
        {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP, Effect::DEBUG_TANGENTS,
         Effect::DEBUG_BITANGENTS},
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING},
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE},
        {Effect::TEXTURE_ATLAS, Effect::TEXTURE_ALPHA_USAGE, Effect::ALPHA_ENABLED,
         Effect::GLOBAL_ENVIRONMENTMAPPING, Effect::SPECULAR_LIGHTING},
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::SUNLIGHT_SHADOWS, Effect::DEFERRED_SHADOWS},
        {Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX, Effect::ANIMATION_COLOUR_HSL},
        {Effect::MX7_MATERIAL, Effect::VOLUMETRIC_SCATTERING, Effect::SUNLIGHT_DIRECT_LIGHTING,
         Effect::SUNLIGHT_SHADOWS},
        {Effect::STIPPLE_TRANSPARENCY_CUTOUT, Effect::VIEWPORTLOOKUPSCALE, Effect::ALPHA_ENABLED},
    };
    for (const EffectFlags& combination : combinations) {
        if ((combination & all) == combination) requests.push_back(combination);
    }
    for (EffectFlags& request : requests) request = CompleteRequest(program, request);
    return requests;
}

inline std::vector<ProgramCase> ValidCases(int program) {
    std::vector<ProgramCase> cases;
    for (const EffectFlags& request : ValidRequests(program)) cases.push_back({request, ""});
    for (const LibrarySwitchCase& c : LibrarySwitchCases) {
        if (c.program == program) cases.push_back({CompleteRequest(program, c.request), c.switches});
    }
    return cases;
}

inline std::string Describe(int program, const EffectFlags& request, const char* switches = "") {
    std::string text = ShaderProgramTable::ProgramName(program);
    text += " [";
    bool first = true;
    for (int bit = 0; bit < EffectCount; ++bit) {
        if (!request.Test(bit)) continue;
        if (!first) text += ',';
        text += EffectName(bit);
        first = false;
    }
    text += "]";
    if (*switches != '\0') text += ' ';
    for (const char* c = switches; *c != '\0'; ++c) text += *c == '\n' ? ' ' : *c;
    return text;
}

// The probed device and the capability variants the texts choose by.
inline std::vector<std::pair<const char*, ShaderCaps>> DeviceVariants(const ShaderCaps& probed) {
    ShaderCaps noShadowSamplers = probed;
    noShadowSamplers.shadowSamplers = false;
    ShaderCaps noBlocks = probed;
    noBlocks.dialect.uniformBuffers = false;
    ShaderCaps noMultisample = probed;
    noMultisample.dialect.multisampleTextures = false;
    ShaderCaps offsetOne = probed;
    offsetOne.maxTexelOffset = 1;
    offsetOne.dialect.maxTexelOffset = 1;
    return {{"probed", probed},
            {"no shadow samplers", noShadowSamplers},
            {"no uniform blocks", noBlocks},
            {"no multisample textures", noMultisample},
            {"texel offset 1", offsetOne}};
}

// The log folder's file name for a device: its name with blanks as '-'.
inline std::string LogBase(const char* device) {
    const char* const folder = std::getenv("MRTH_SHADER_LOG_DIR");
    if (folder == nullptr || *folder == '\0') return {};
    std::string name = device;
    for (char& c : name) {
        if (c == ' ') c = '-';
    }
    return std::string(folder) + "/" + name;
}

// Empties the device's summary of an earlier run.
inline void ResetLogSummary(const char* device) {
    const std::string base = LogBase(device);
    if (!base.empty()) std::ofstream(base + "-summary.txt", std::ios::trunc);
}

// Appends the case to the device's summary and, for a failure, writes its
// texts and log beside it. The folder comes from MRTH_SHADER_LOG_DIR; none,
// nothing is written.
inline void KeepLog(int program, const ProgramCase& c, const char* device,
                    const ProgramTexts& texts, const std::string& log) {
    const std::string base = LogBase(device);
    if (base.empty()) return;
    static int failures = 0;
    std::ofstream summary(base + "-summary.txt", std::ios::app);
    summary << (log.empty() ? "ok   " : "FAIL ") << Describe(program, c.request, c.switches) << '\n';
    if (log.empty()) return;
    const std::string name = base + "-failure-" + std::to_string(++failures);
    std::ofstream(name + ".vs") << texts.vertex;
    std::ofstream(name + ".fs") << texts.fragment;
    std::ofstream(name + ".log") << device << ": " << Describe(program, c.request, c.switches)
                                 << '\n' << log;
}

}  // namespace mrth::tarnwick::test
