
#version 110
/***************************************************/
/***************** GLSL Header *********************/
/***************************************************/
#ifdef GL_EXT_gpu_shader4
#extension GL_EXT_gpu_shader4 : enable
#endif
#ifdef GL_ARB_gpu_shader5
#extension GL_ARB_gpu_shader5 : enable
#endif
#ifdef GL_ARB_derivative_control
#extension GL_ARB_derivative_control : enable
#endif
#ifdef GL_ARB_texture_gather
#extension GL_ARB_texture_gather : enable
#endif
#define OGL_BACKEND
float shadow2DCompat(sampler2DShadow shadowMap, vec3 texCoord)
{
    return shadow2D(shadowMap, texCoord).x;
}
#define in varying
#define out varying
#if !defined(flat)
#define flat
#endif
#if !defined(smooth)
#define smooth
#endif
#if !defined(noperspective)
#define noperspective
#endif
#define MSAA_AVAILABLE
#define TEXTURE_OFFSET_AVAILABLE
#if !defined(lowp)
#define lowp
#endif
#if !defined(mediump)
#define mediump
#endif
#if !defined(highp)
#define highp
#endif
#define GRAPHICS_QUALITY_LOW 0
#define GRAPHICS_QUALITY_MEDIUM 1
#define GRAPHICS_QUALITY_HIGH 2
#define GRAPHICS_QUALITY_ULTRA 3
#define precise
float fma(float a, float b, float c)
{
    return (a * b) + c;
}
int fma(int a, int b, int c)
{
    return (a * b) + c;
}
vec2 fma(vec2 a, vec2 b, vec2 c)
{
    return (a * b) + c;
}
vec3 fma(vec3 a, vec3 b, vec3 c)
{
    return (a * b) + c;
}
vec4 fma(vec4 a, vec4 b, vec4 c)
{
    return (a * b) + c;
}
uint fma(uint a, uint b, uint c)
{
    return (a * b) + c;
}
#define shadow2DLodCompat(shadowMap, texCoord, lod) shadow2DCompat(shadowMap, texCoord)
#define texture2DLodCompat texture2DLod
#define textureCubeLodCompat textureCubeLod
#define textureGatherCompat(sampler, texCoord, viewportScale) textureGather(sampler, texCoord).wzxy
#define SHADER_TYPE_PIXEL
#define UNIFORM_BUFFER_BEGIN(name)
#define UNIFORM_BUFFER_END
mat3 Mat4ToMat3(const mat4 inputMatrix)
{
    return mat3(inputMatrix[0][0], inputMatrix[0][1], inputMatrix[0][2],
                inputMatrix[1][0], inputMatrix[1][1], inputMatrix[1][2],
                inputMatrix[2][0], inputMatrix[2][1], inputMatrix[2][2]);
}
bool isNaN(float val)
{
    return (val < 0.0 || 0.0 < val || val == 0.0) ? false : true;
}
#ifndef GL_ARB_derivative_control
#define dFdxFine dFdx
#define dFdyFine dFdy
#define fwidthFine fwidth
#endif
/***************************************************/

