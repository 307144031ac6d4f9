#include "ParticleCommon.inc"
void main()
{
    vec4 p;
    vec4 c;
    PlaceParticle(aParticleOrigin_CreationTime.stp, aParticleOffset, aParticleVelocity, aMaterialSettingsSlotXY_Rotation.pq, ParticleFlagSet(aParticleUVAnimationData.p, PARTICLE_FLAG_HEADING_ALIGNED_BIT), p, c);
    vWorldPosition = p;
    gl_Position = uProjectionMatrix * c;
}
