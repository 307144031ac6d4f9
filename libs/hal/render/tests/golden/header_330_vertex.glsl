
#version 330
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
#undef attribute
#define attribute in
#undef gl_FragColor
#define gl_FragColor FragColor
#define shadow2DCompat texture
#undef textureCube
#define textureCube texture
#undef texture2D
#define texture2D texture
#undef texture3D
#define texture3D texture
#undef texture2DLod
#define texture2DLod textureLod
#undef textureCubeLod
#define textureCubeLod textureLod
#undef texture2DGrad
#define texture2DGrad textureGrad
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
#define shadow2DLodCompat texture2DLod
#define texture2DLodCompat texture2DLod
#define textureCubeLodCompat textureCubeLod
#define textureGatherCompat(sampler, texCoord, viewportScale) textureGather(sampler, texCoord).wzxy
#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { 
#define UNIFORM_BUFFER_END }; 
mat3 Mat4ToMat3(const mat4 inputMatrix)
{
    return mat3(inputMatrix);
}
#define isNaN isnan
#ifndef GL_ARB_derivative_control
#define dFdxFine dFdx
#define dFdyFine dFdy
#define fwidthFine fwidth
#endif
/***************************************************/

