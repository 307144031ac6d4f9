#include "ParticleCommon.inc"
void main()
{
    float flags = aParticleUVAnimationData.p;
    vec4 p;
    vec4 c;
    bool heading = ParticleFlagSet(aParticleUVAnimationData.q, PARTICLE_FLAG_HEADING_ALIGNED_BIT);
    PlaceParticle(aParticleOrigin_CreationTime.stp, aParticleOffset, aParticleVelocity, aMaterialSettingsSlotXY_Rotation.pq, heading, p, c);
    if (!heading)
        p = uInvViewMatrix * c;
    vWorldPosition = p;
    ParticleFrameUVs(aParticleOffset, aParticleUVAnimationData, uTextureAnimationTime - aParticleOrigin_CreationTime.q, ParticleFlagSet(flags, PARTICLE_FLAG_FRAME_BLEND_BIT), vTextureUV, vUVInterpolationAmount);
    vec4 albedo = aVertexColour;
#ifdef GAMMA_CORRECT_INPUTS
    albedo.stp = SRGBToLinear(albedo.stp);
#endif
    vVertexAlbedo = albedo;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.st;
#ifdef SOFT_PARTICLES
    vViewSpaceDepth = c.p;
#endif
    gl_Position = uProjectionMatrix * c;
}
