void main()
{
    vec3 d = normalize(vViewSpaceNormal);
#ifdef SKYBOX_TRANSITION
    vec4 c1 = textureCubeSRGB(uSkyBoxMap1, d);
    vec4 c2 = textureCubeSRGB(uSkyBoxMap2, d);
    if (!uSkyBoxUseFirst)
        c1 = c2;
    if (!uSkyBoxUseSecond)
        c2 = c1;
    vec3 colour = mix(c1, c2, uSkyBoxInterpolant).stp;
#else
    vec3 colour = textureCubeSRGB(uSkyBoxMap2, d).stp;
#endif
    vec3 u = vec3(d.st, -d.p);
#if defined(LIGHT_SCATTERING) && defined(SKYBOX_LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    vec3 outScattering;
    vec3 inScattering;
    ComputeInOutScattering(u * vViewVectorAndLength.q, vViewVectorAndLength.q, outScattering, inScattering);
    colour = ApplyInOutScattering(colour, outScattering, inScattering);
#endif
#ifdef FOG_DISTANCE
    colour = mix(colour, uFogColour.stp, clamp(pow(1.0 - clamp(u.t + uFogParams.q, 0.0, 1.0), uFogParams.p), 0.0, 1.0));
#endif
#if defined(LIGHT_SCATTERING) && defined(FOG_DISTANCE) && defined(SUNLIGHT_DIRECT_LIGHTING)
    colour += pow(max(dot(uInvSunDirection, u), 0.0), 128.0 * uFogParams.p) * min(uFogParams.p * u.t, 1.0);
#endif
    gl_FragColor = vec4(colour + uExposure, 1.0);
}
