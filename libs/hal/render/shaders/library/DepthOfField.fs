#include "DepthOfFieldShared.inc"
uniform sampler2D sSourceTex;
uniform sampler2D sBlurTex;
uniform sampler2D sDepthTex;
uniform vec4 uBokehParams;
uniform vec4 uDepthParams;
in vec2 vTexCoord;
void main()
{
    float z = DepthOfFieldViewDepth(texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s, uDepthParams);
    float b = DepthOfFieldBlur(z, uBokehParams);
    gl_FragColor = mix(texture2DLodCompat(sSourceTex, vTexCoord, 0.0), texture2DLodCompat(sBlurTex, vTexCoord, 0.0), b);
}
