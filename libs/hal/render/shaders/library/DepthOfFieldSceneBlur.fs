#include "DepthOfFieldShared.inc"
uniform sampler2D sSourceTex;
uniform sampler2D sDepthTex;
uniform vec4 uBokehParams;
uniform vec4 uDepthParams;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
void main()
{
    float z = DepthOfFieldViewDepth(texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s, uDepthParams);
    float b = DepthOfFieldBlur(z, uBokehParams);
#ifdef SCENE_BLUR_NEAR
    b *= step(z, uBokehParams.s);
#endif
#ifdef SCENE_BLUR_FAR
    b *= step(uBokehParams.s, z);
#endif
    vec4 sum = texture2DLodCompat(sSourceTex, vTexCoord, 0.0);
    for (int i = 1; i <= 4; ++i)
    {
        vec2 d = float(i) * b * uSamplePixelSizeAndIteration.st;
        sum += texture2DLodCompat(sSourceTex, vTexCoord + d, 0.0) + texture2DLodCompat(sSourceTex, vTexCoord - d, 0.0);
    }
    gl_FragColor = sum / 9.0;
}
