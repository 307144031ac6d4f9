#ifdef ANIMATION_VERTEX
mat4 BillboardBone(float bone)
{
    int b = int(bone + 0.5) * 3;
    vec4 a = uBoneTransforms[b];
    vec4 c = uBoneTransforms[b + 1];
    vec4 e = uBoneTransforms[b + 2];
    return mat4(vec4(a.stp, 0.0), vec4(a.q, c.st, 0.0), vec4(c.pq, e.s, 0.0), vec4(e.tpq, 1.0));
}
#endif
void main()
{
    vec4 position = vec4(aVertexPositionDepthOffset.stp, 1.0);
    vec4 t = uModelMatrix * position;
#ifdef ANIMATION_VERTEX
    t = uModelMatrix * BillboardBone(aBone_Label_BillboardLabel_Joint.q) * BillboardBone(aBone_Label_BillboardLabel_Joint.s) * position;
#endif
    vec4 a = uViewMatrix * t;
    vec2 size = aBillboardSize;
#ifdef ANIMATION_BILLBOARD
    int k = int(aBone_Label_BillboardLabel_Joint.p + 0.5);
    vec4 T = uBillboardLabelTransforms[k];
    a.st += T.st;
    size *= T.pq;
    float r = uBillboardLabelTransforms[k + 1].s;
    size = vec2(size.s * cos(r) - size.t * sin(r), size.s * sin(r) + size.t * cos(r));
#endif
    a.stp -= normalize(a.stp) * aVertexPositionDepthOffset.q;
    a.st += size;
    vec4 clip = uProjectionMatrix * a;
#ifdef PUSH_TO_FARPLANE
    clip.p = 0.9999 * clip.q;
#endif
    vec4 colour = aVertexColour;
#ifdef ANIMATION_BILLBOARD
    vec4 delta = uLabelDeltas[int(aBone_Label_BillboardLabel_Joint.t + 0.5)];
    colour.q = clamp(colour.q + delta.q, 0.0, 1.0);
#ifdef ANIMATION_COLOUR_RGB
    colour.stp += delta.stp;
#endif
#ifdef ANIMATION_COLOUR_HSL
    vec4 hsl = convertRGBtoHSL(colour);
    hsl.s = fract(hsl.s + delta.s);
    hsl.t = clamp(hsl.t + delta.t, 0.0, 1.0);
    hsl.p = clamp(hsl.p + delta.p, 0.0, 1.0);
    colour = convertHSLtoRGB(hsl);
#endif
#endif
    colour.q += uFade;
    vVertexAlbedo = colour;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_UV.st;
    vTextureUV = aMaterialSettingsSlotXY_UV.pq;
    vSamplerWrap = aSamplerWrapAndBoneAndLabel.s;
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    vec3 v = t.stp - uCameraPosition;
    float d = length(v);
    vec3 outScattering = vec3(1.0);
    vec3 inScattering = vec3(0.0);
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    ComputeInOutScattering(v, d, outScattering, inScattering);
#endif
#ifdef FOG_DISTANCE
    ApplyDistanceFog(d, inScattering, outScattering);
#endif
#if defined(FOG_DISTANCE) || defined(SUNLIGHT_DIRECT_LIGHTING)
    vOutScattering = outScattering;
    vInScattering = inScattering;
#endif
#endif
    gl_Position = clip;
}
