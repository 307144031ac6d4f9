#include "DepthOfFieldShared.inc"
uniform sampler2D sDepthTex;
uniform vec4 uBokehParams;
uniform vec4 uDepthParams;
in vec2 vTexCoord;
void main()
{
    float z = DepthOfFieldViewDepth(texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s, uDepthParams);
    gl_FragColor = vec4(DepthOfFieldBlur(z, uBokehParams), z, 0.0, 1.0);
}
