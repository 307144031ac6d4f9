#include "ShadowMapping.inc"
attribute vec3 aPos;
attribute float aCascadeIndex;
flat out float vColor;
uniform mat4 uWorldViewProjMats[MAX_ATLAS_CASCADES];
uniform float uCascadeColours[MAX_ATLAS_CASCADES];
void main()
{
    int c = GetConstantCascadeIndex(int(aCascadeIndex + 0.5));
    vColor = uCascadeColours[c];
    gl_Position = ShadowClipAdjust(uWorldViewProjMats[c] * vec4(aPos, 1.0));
}
