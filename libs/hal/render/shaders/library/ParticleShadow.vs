#include "ParticleCommon.inc"
void main()
{
    float flags = aParticleUVAnimationData.p;
    vec4 p;
    vec4 c;
    PlaceParticle(aParticleOrigin_CreationTime.stp, aParticleOffset, aParticleVelocity, aMaterialSettingsSlotXY_Rotation.pq, ParticleFlagSet(flags, PARTICLE_FLAG_HEADING_ALIGNED_BIT), p, c);
    ParticleFrameUVs(aParticleOffset, aParticleUVAnimationData, uTextureAnimationTime - aParticleOrigin_CreationTime.q, ParticleFlagSet(flags, PARTICLE_FLAG_FRAME_BLEND_BIT), vTextureUV, vUVInterpolationAmount);
    vVertexAlbedo = aVertexColour;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.st;
    vec4 clip = uProjectionMatrix * c;
    clip.p = max(-1.0, (clip.p - 0.5) * 2.0);
    gl_Position = clip;
}
