
/***************************************************/
/********** Mandatory Shader Fragments *************/
/***************************************************/

#define GRAPHICS_QUALITY_LOW 0
#define GRAPHICS_QUALITY_MEDIUM 1
#define GRAPHICS_QUALITY_HIGH 2
#define GRAPHICS_QUALITY_ULTRA 3

#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X 3.0
#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y 4.0
#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X 42.0
#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_Y 32.0
#define MATERIAL_SETTINGS_TEXTURE_RESOLUTION 128.0
#ifndef MATH_UTILS_INC
#define MATH_UTILS_INC
#define PI 3.14159
#define INV_PI 0.31831
#define TWOPI (2.0 * PI)
#define INV_TWOPI (1.0 / TWOPI)
#define PI_OVER_4 (PI * 0.25)
#define PI_OVER_2 (PI * 0.5)
#define SQRT_2_PI 0.797885
#define INV_EIGHT 0.125
float SpecPowToBeckmannRoughness(float p)
{
    return sqrt(2.0 / (p + 2.0));
}
float PerceptualRoughnessToRoughness(float r)
{
    return r * r;
}
float RoughnessToPerceptualRoughness(float r)
{
    return sqrt(r);
}
#endif
#ifndef CONVERSION_UTILS_INC
#define CONVERSION_UTILS_INC
vec3 SRGBToLinear(vec3 c)
{
#ifdef GAMMA_CORRECT_INPUTS
    return c * c;
#else
    return pow(max(c, vec3(0.0)), vec3(2.2));
#endif
}
float SRGBToLinear(float c)
{
#ifdef GAMMA_CORRECT_INPUTS
    return c * c;
#else
    return pow(max(c, 0.0), 2.2);
#endif
}
vec3 LinearToSRGB(vec3 c)
{
    return max(1.055 * pow(max(c, vec3(0.0)), vec3(0.416667)) - 0.055, vec3(0.0));
}
float LinearToSRGB(float c)
{
    return pow(max(c, 0.0), 1.0 / 2.2);
}
vec3 LinearToSRGBValdrenn(vec3 c)
{
    return sqrt(max(c, vec3(0.0)));
}
float LinearToSRGBValdrenn(float c)
{
    return sqrt(max(c, 0.0));
}
vec4 convertRGBtoHSL(vec4 c)
{
    float h = max(max(c.s, c.t), c.p);
    float l = min(min(c.s, c.t), c.p);
    float d = h - l;
    float m = (h + l) * 0.5;
    float s = 0.0;
    float u = 0.0;
    if (d > 0.0)
    {
        s = m < 0.5 ? d / (h + l) : d / (2.0 - h - l);
        if (h == c.s)
            u = (c.t - c.p) / d + (c.t < c.p ? 6.0 : 0.0);
        else if (h == c.t)
            u = (c.p - c.s) / d + 2.0;
        else
            u = (c.s - c.t) / d + 4.0;
        u /= 6.0;
    }
    return vec4(u, s, m, c.q);
}
float hueToChannel(float p, float q, float t)
{
    t = fract(t);
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
vec4 convertHSLtoRGB(vec4 c)
{
    if (c.t <= 0.0) return vec4(vec3(c.p), c.q);
    float q = c.p < 0.5 ? c.p * (1.0 + c.t) : c.p + c.t - c.p * c.t;
    float p = 2.0 * c.p - q;
    return vec4(hueToChannel(p, q, c.s + 1.0 / 3.0), hueToChannel(p, q, c.s),
                hueToChannel(p, q, c.s - 1.0 / 3.0), c.q);
}
#endif
#ifndef PACK_UTILS_INC
#define PACK_UTILS_INC
#ifndef SHADER_LIB_COMMON_INC
#define SHADER_LIB_COMMON_INC
#define USE_MOD_PACK
#if defined(MX7_MATERIAL) && !defined(QL7_MATERIAL)
#define QL7_MATERIAL
#endif
#if defined(DEBUG_MX7_METALNESS) && !defined(DEBUG_QL7_METALNESS)
#define DEBUG_QL7_METALNESS
#endif
#if defined(DEBUG_MX7_ROUGHNESS) && !defined(DEBUG_QL7_ROUGHNESS)
#define DEBUG_QL7_ROUGHNESS
#endif
#if defined(DEBUG_MX7_EMISSIVE) && !defined(DEBUG_QL7_EMISSIVE)
#define DEBUG_QL7_EMISSIVE
#endif
#endif

vec4 PackFloatToRGBA(float v)
{
#if defined(USE_MOD_PACK) || defined(USE_FRACT_PACK)
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);
    e -= e.tpqq * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return e;
#elif defined(USE_ARAS_PACK)
    vec4 e = fract(vec4(16777216.0, 65536.0, 256.0, 1.0) * v);
    e -= e.sstp * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
    return e;
#else
#error "No float packing scheme defined"
#endif
}
vec2 NormalPackSphereMap(vec3 n)
{
    float f = sqrt(8.0 * n.p + 8.0);
    return floor((n.st / max(f, 1e-6) + 0.5) * 65535.0 + 0.5);
}
vec2 PackFloatToVec2(float v)
{
    vec2 e = fract(vec2(1.0, 255.0) * v);
    e.s -= e.t * (1.0 / 255.0);
    return e;
}
#endif
#ifndef UNPACK_UTILS_INC
#define UNPACK_UTILS_INC
#ifndef SHADER_LIB_COMMON_INC
#define SHADER_LIB_COMMON_INC
#define USE_MOD_PACK
#if defined(MX7_MATERIAL) && !defined(QL7_MATERIAL)
#define QL7_MATERIAL
#endif
#if defined(DEBUG_MX7_METALNESS) && !defined(DEBUG_QL7_METALNESS)
#define DEBUG_QL7_METALNESS
#endif
#if defined(DEBUG_MX7_ROUGHNESS) && !defined(DEBUG_QL7_ROUGHNESS)
#define DEBUG_QL7_ROUGHNESS
#endif
#if defined(DEBUG_MX7_EMISSIVE) && !defined(DEBUG_QL7_EMISSIVE)
#define DEBUG_QL7_EMISSIVE
#endif
#endif

float UnpackRGBAToFloat(vec4 e)
{
#if defined(USE_MOD_PACK) || defined(USE_FRACT_PACK)
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
#elif defined(USE_ARAS_PACK)
    return dot(e, vec4(1.0 / 16777216.0, 1.0 / 65536.0, 1.0 / 256.0, 1.0));
#else
#error "No float packing scheme defined"
#endif
}
vec4 UnpackFloatToRGBA(float v)
{
    vec4 e = floor(vec4(v / 16777216.0, v / 65536.0, v / 256.0, v));
    return mod(e, 256.0) / 255.0;
}
vec3 NormalUnpackSphereMap(vec2 e)
{
    vec2 f = e / 65535.0 * 4.0 - 2.0;
    float d = dot(f, f);
    float g = sqrt(max(1.0 - d / 4.0, 0.0));
    return vec3(f * g, 1.0 - d / 2.0);
}
vec3 ColourUnpack(float c)
{
    vec3 v = floor(vec3(c / 65536.0, c / 256.0, c));
    return mod(v, 256.0) / 256.0;
}
float UnpackRGBAToIntegerFloat(vec4 e)
{
    vec4 b = floor(e * 255.0 + 0.5);
    return b.s * 16777216.0 + b.t * 65536.0 + b.p * 256.0 + b.q;
}
float UnpackRGBAToIntegerFloat16(vec4 e)
{
    vec2 b = floor(e.st * 255.0 + 0.5);
    return b.s * 256.0 + b.t;
}
float UnpackVec2ToFloat(vec2 e)
{
    vec2 b = floor(e * 255.0 + 0.5);
    return b.s * 256.0 + b.t;
}
int UnpackRGBAToInt(vec4 e)
{
    return int(UnpackRGBAToIntegerFloat(e));
}
#endif
#ifndef MULTISAMPLE_TEXTURE_INC
#define MULTISAMPLE_TEXTURE_INC
#if defined(MSAA) && defined(MSAA_AVAILABLE)
#define SAMPLER_2D_AUTO_MULTISAMPLE sampler2DMS
#define MSAA_SAMPLERS_ENABLED 1
vec4 texture2DMultisample(sampler2DMS s, vec2 uv, vec2 size)
{
    return texelFetch(s, ivec2(uv * size), 0);
}
#else
#define SAMPLER_2D_AUTO_MULTISAMPLE sampler2D
#define MSAA_SAMPLERS_ENABLED 0
vec4 texture2DMultisample(sampler2D s, vec2 uv, vec2 size)
{
    return texture2DLodCompat(s, uv, 0.0);
}
#endif
#endif
#ifndef VIEWPORT_LOOKUP_SCALE_UNIFORMS
#define VIEWPORT_LOOKUP_SCALE_UNIFORMS
UNIFORM_BUFFER_BEGIN(ViewportLookupScale)
   uniform highp vec4 uViewportLookupScale;
UNIFORM_BUFFER_END
#endif

/***************************************************/

