#pragma once
// The requests each program of the shader library is compiled for in the
// GL tests: the empty request, each variant bit alone and the combinations
// the bodies assume, every one completed to the program's valid set. Also
// the device variants and the log folder the compile matrix writes to.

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

inline ProgramTexts BuildProgram(int program, const EffectFlags& request, const ShaderCaps& caps) {
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(program);
    return {entry.vertex->GetSource(request, caps), entry.fragment->GetSource(request, caps)};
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
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING},
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE},
        {Effect::TEXTURE_ATLAS, Effect::TEXTURE_ALPHA_USAGE, Effect::ALPHA_ENABLED,
         Effect::GLOBAL_ENVIRONMENTMAPPING, Effect::SPECULAR_LIGHTING},
        {Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::SUNLIGHT_SHADOWS, Effect::DEFERRED_SHADOWS},
        {Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX, Effect::ANIMATION_COLOUR_HSL},
    };
    for (const EffectFlags& combination : combinations) {
        if ((combination & all) == combination) requests.push_back(combination);
    }
    for (EffectFlags& request : requests) request = CompleteRequest(program, request);
    return requests;
}

inline std::string Describe(int program, const EffectFlags& request) {
    std::string text = ShaderProgramTable::ProgramName(program);
    text += " [";
    bool first = true;
    for (int bit = 0; bit < EffectCount; ++bit) {
        if (!request.Test(bit)) continue;
        if (!first) text += ',';
        text += EffectName(bit);
        first = false;
    }
    return text + "]";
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
inline void KeepLog(int program, const EffectFlags& request, const char* device,
                    const ProgramTexts& texts, const std::string& log) {
    const std::string base = LogBase(device);
    if (base.empty()) return;
    static int failures = 0;
    std::ofstream summary(base + "-summary.txt", std::ios::app);
    summary << (log.empty() ? "ok   " : "FAIL ") << Describe(program, request) << '\n';
    if (log.empty()) return;
    const std::string name = base + "-failure-" + std::to_string(++failures);
    std::ofstream(name + ".vs") << texts.vertex;
    std::ofstream(name + ".fs") << texts.fragment;
    std::ofstream(name + ".log") << device << ": " << Describe(program, request) << '\n' << log;
}

}  // namespace mrth::tarnwick::test
