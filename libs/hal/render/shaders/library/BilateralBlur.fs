#include "Shared/DepthUtils.inc"
uniform sampler2D sSourceTex;
uniform sampler2D sDepthTex;
uniform vec4 uSamplePixelSizeAndIteration;
uniform vec4 uBilateralParams;
in vec2 vTexCoord;
void main()
{
    float centre = ViewDepthFromDepth(texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s, uBilateralParams.stp);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -2; i <= 2; ++i)
    {
        vec2 uv = vTexCoord + float(i) * uSamplePixelSizeAndIteration.st;
        float d = ViewDepthFromDepth(texture2DLodCompat(sDepthTex, uv, 0.0).s, uBilateralParams.stp);
        float w = exp2(-float(i * i) * 0.5 - abs(d - centre) * uBilateralParams.q);
        sum += texture2DLodCompat(sSourceTex, uv, 0.0) * w;
        weights += w;
    }
    gl_FragColor = sum / max(weights, 1e-6);
}
