attribute vec4 aPosition_Atlas;
attribute vec2 aColour;
attribute vec2 aTextureUV;
uniform float fogIntensity;
uniform float fogStartDistance;
uniform vec4 skyboxColour;
uniform vec2 uInvViewportSize;
uniform vec2 uOriginShift;
flat out vec2 vAtlasSlot;
out vec2 vTextureUV;
out vec3 vColourUV_Alpha;
out float visibility;
out vec3 skyColour;
void main()
{
    vec3 p = aPosition_Atlas.stp;
    vec4 c = vec4(p.st * uInvViewportSize, 1.0 - 128.0 / p.p, p.p);
    c.t = -c.t;
    c.st += uOriginShift * p.p;
    gl_Position = c;
    float depthValue = length(p);
    float preClampVisibility = exp2(-pow(depthValue * fogIntensity, fogStartDistance));
    visibility = clamp(preClampVisibility, 0.0, 1.0);
    skyColour = skyboxColour.stp;
    float row = floor(aPosition_Atlas.q / 256.0);
    vAtlasSlot = vec2(aPosition_Atlas.q - row * 256.0, row);
    vTextureUV = aTextureUV / 128.0;
    float u = fract(aColour.s * 512.0);
    float v = aColour.s - u / 512.0;
    u *= 1.01587;
    vColourUV_Alpha = vec3(vec2(u, v) + vec2(0.5 / 128.0, 0.5 / 512.0), aColour.t);
}
