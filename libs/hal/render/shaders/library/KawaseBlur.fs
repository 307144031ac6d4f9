#include "KawaseFilter.inc"
uniform sampler2D sSourceTex;
uniform vec4 uSamplePixelSizeAndIteration;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = KawaseSample(sSourceTex, vTexCoord, uSamplePixelSizeAndIteration.st, uSamplePixelSizeAndIteration.p);
}
