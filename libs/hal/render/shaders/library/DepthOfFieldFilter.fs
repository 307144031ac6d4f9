#include "DepthOfFieldShared.inc"
uniform sampler2D sSourceTex;
uniform sampler2D sFocusTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
void main()
{
    float radius = texture2DLodCompat(sFocusTex, vTexCoord, 0.0).s * uSamplePixelSizeAndIteration.p;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
    {
        float a = 6.28318530718 * float(i) / 8.0;
        sum += texture2DLodCompat(sSourceTex, vTexCoord + vec2(cos(a), sin(a)) * radius * uSamplePixelSizeAndIteration.st, 0.0);
    }
    gl_FragColor = sum / 8.0;
}
