
#version 450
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
#define shadow2DLodCompat(shadowMap, texCoord, lod) shadow2DCompat(shadowMap, texCoord)
#define texture2DLodCompat(sampler, texCoord, lod) texture2D(sampler, texCoord, lod)
#define textureCubeLodCompat(sampler, texCoord, lod) textureCube(sampler, texCoord, lod)
vec4 textureGatherCompat(sampler2D tex, vec2 texCoord, vec2 viewportScale)
{
    return vec4(texture2DLodCompat(tex, texCoord, 0.0).x,
                texture2DLodCompat(tex, texCoord + vec2(viewportScale.x, 0.0), 0.0).x,
                texture2DLodCompat(tex, texCoord + vec2(0.0, viewportScale.y), 0.0).x,
                texture2DLodCompat(tex, texCoord + viewportScale.xy, 0.0).x);
}
#define SHADER_TYPE_PIXEL
out vec4 gl_FragColor;
#define UNIFORM_BUFFER_BEGIN(name)
#define UNIFORM_BUFFER_END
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

