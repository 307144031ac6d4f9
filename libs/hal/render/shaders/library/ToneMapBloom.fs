#include "LuminanceUtils.inc"
#include "ToneMapOperators.inc"
#ifdef COLOUR_CORRECTION_ENABLED
#include "ColourCorrection.inc"
#endif
uniform sampler2D sSceneHDRTex;
uniform sampler2D sAvgLumTex;
uniform sampler2D sBloomTex;
uniform vec4 uExposureKey;
uniform float uBloomScale;
uniform vec4 uBlueShiftParams;
in vec2 vTexCoord;
void main()
{
    vec3 c = texture2DLodCompat(sSceneHDRTex, vTexCoord, 0.0).stp;
#ifdef BLOOM_ENABLED
    c += texture2DLodCompat(sBloomTex, vTexCoord, 0.0).stp * uBloomScale;
#endif
#ifdef BLUE_SHIFT_ENABLED
    float night = clamp(uBlueShiftParams.s / max(Luminance(c), 1e-4), 0.0, 1.0);
    c = mix(c, Luminance(c) * uBlueShiftParams.tpq, night);
#endif
#ifdef TONE_MAPPING_ENABLED
    float average = max(texture2DLodCompat(sAvgLumTex, vec2(0.5), 0.0).s, 1e-4);
    c = ToneMapHableFilmic(c * uExposureKey.s / average);
#endif
#ifdef COLOUR_CORRECTION_ENABLED
    c = ApplyColourCorrection(c);
#endif
#ifdef OUTPUT_SRGB
    c = LinearToSRGB(c);
#endif
    gl_FragColor = vec4(c, 1.0);
}
