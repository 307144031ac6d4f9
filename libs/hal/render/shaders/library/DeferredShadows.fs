#include "Shared/DepthUtils.inc"
uniform highp mat4 uSceneInvViewMatrix;
uniform highp mat4 uSceneInvProjSunlightViewMatrix;
uniform highp vec3 uInvViewSpaceSunDirection;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uNormalTexture;
uniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
in vec2 vTextureUV;
void main()
{
#ifdef SUNLIGHT_SHADOWS
    vec2 ms = uViewportLookupScale.pq;
    if (all(equal(texture2DMultisample(uNormalTexture, vTextureUV, ms), vec4(0.0))))
        discard;
    float d = texture2DMultisample(uDepthTexture, vTextureUV, ms).s;
    float z = ViewDepthFromDepth(d, uZBufferParams.stp);
    vec3 sp = ViewPositionFromDepth(vTextureUV, d, uSceneInvProjSunlightViewMatrix);
    int cascade;
    float s = SunlightShadowAtten(vec3(0.0), sp, z, uSunlightShadowMap, uSunlightShadowTranslucencyMap, 1.0, cascade);
#ifdef DEBUG_SUNLIGHT_SHADOW_CASCADE
    gl_FragColor = ShadowCascadeDebugColour(cascade);
    return;
#endif
#else
    float s = 1.0;
#endif
    gl_FragColor = vec4(s, 0.0, 0.0, 1.0);
}
