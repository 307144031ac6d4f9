#pragma once
// Every shared text of the shader library in an order that compiles after
// a stage's start: declarations, shadow and point-light texts, the
// irradiance and HDR functions and the atlas lookup. What a program's own
// declarations would add comes first: a shadow quality when the request
// gave none, and the wrap code of the dynamic atlas mode. For the tool that
// prints stages and for the tests that compile them.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderDescriptor.h"

namespace mrth::tarnwick::test {

std::string LibraryTextSample(const ShaderCaps& caps, std::int32_t atlasMode, ShaderStage stage);
// A main that does nothing but write its output.
std::string TrivialMain(ShaderStage stage);

}  // namespace mrth::tarnwick::test
