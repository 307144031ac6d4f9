void main()
{
    vec4 w = uModelMatrix * vec4(aVertexPosition, 1.0);
    gl_Position = uViewProjMatrix * w;
    vWorldPosition = w.stp;
    vec3 n = Mat4ToMat3(uModelMatrix) * aVertexNormal_FogProportion.stp;
#if defined(TEXTURE_ATLAS) && defined(NORMAL_MAP)
    vec4 slots = aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;
    vMaterialSettingsSlots1D = vec3(slots.s + slots.t * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X, slots.p + slots.q * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X, aMaterialSettingsSlotXY3.s + aMaterialSettingsSlotXY3.t * MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X);
    vTextureScale = aTextureScale;
    vTextureWeight = aTextureWeight;
    vNormal = normalize(n);
#else
    vNormal = normalize(Mat4ToMat3(uViewMatrix) * n);
#endif
}
