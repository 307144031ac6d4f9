#include "Shared/DepthUtils.inc"
#include "Shared/VolumetricScattering/VolumetricFunctions.inc"
uniform sampler2D sDepthTex;
uniform sampler2D sShadowTex;
uniform highp mat4 uInvViewProjMatrix;
uniform highp mat4 uShadowMatrix;
uniform highp vec3 uCameraPos;
uniform highp vec3 uSunDirection;
uniform vec3 uScatteringColour;
uniform vec4 uVolumetricParams;
in vec2 vTexCoord;
void main()
{
    float d = texture2DLodCompat(sDepthTex, vTexCoord, 0.0).s;
    vec3 end = ViewPositionFromDepth(vTexCoord, d, uInvViewProjMatrix);
    vec3 ray = end - uCameraPos;
    float dist = sqrt(dot(ray, ray));
    vec3 dir = ray / max(dist, 1e-4);
    float lit = 0.0;
    for (int i = 0; i < 16; ++i)
    {
        vec3 p = uCameraPos + ray * ((float(i) + 0.5) / 16.0);
        vec4 s = uShadowMatrix * vec4(p, 1.0);
        lit += step(s.p / s.q, texture2DLodCompat(sShadowTex, s.st / s.q, 0.0).s);
    }
    float phase = VolumetricPhase(dot(dir, uSunDirection), uVolumetricParams.s);
    float transmittance = VolumetricExtinction(dist, uVolumetricParams.t);
    vec3 inScattering = uScatteringColour * phase * lit / 16.0 * (1.0 - transmittance);
#ifdef OUTPUT_SCATTERING_ONLY
    gl_FragColor = vec4(inScattering, 1.0);
#else
    gl_FragColor = vec4(inScattering, transmittance);
#endif
}
