#include "LuminanceUtils.inc"
#include "ToneMapOperators.inc"
uniform sampler2D sSceneHDRTex;
uniform sampler2D sAvgLumTex;
uniform vec4 uExposureKey;
uniform float uBrightPassThreshold;
in vec2 vTexCoord;
void main()
{
    vec3 c = texture2DLodCompat(sSceneHDRTex, vTexCoord, 0.0).stp;
#ifdef BRIGHT_PASS_TONEMAP_ENABLED
    float average = max(texture2DLodCompat(sAvgLumTex, vec2(0.5), 0.0).s, 1e-4);
    c = ToneMapReinhard(c * uExposureKey.s / average);
#endif
    float l = Luminance(c);
    gl_FragColor = vec4(c * max(0.0, l - uBrightPassThreshold) / max(l, 1e-4), 1.0);
}
