#include "Shared/ModelGeometryVertexUtils.inc"
#include "Shared/ModelUtils.inc"
void main()
{
    vec4 w;
    mat3 N;
    ModelPlacement(w, N);
    vWorldPosition = w.stp;
    vec3 n = ModelNormal(N);
#ifdef NORMAL_MAP
    vNormal = n;
    vec3 t = normalize(N * aVertexTangent.stp);
    vTangent = vec4(isNaN(t.s) ? vec3(1.0, 0.0, 0.0) : t, aVertexTangent.q);
#else
    vNormal = ToViewSpace(n);
#endif
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    vVertexAlbedo = aVertexColour;
#endif
    vMaterialSettingsSlotXY_BatchFlags = vec3(aMaterialSettingsSlotXY_TilePositionXZ.st, aVertexNormal_BatchFlags.q + 1.0 / 512.0);
#if defined(TEXTURE_ATLAS) && (defined(NORMAL_MAP) || defined(ALPHA_ENABLED))
    vTextureUV = aTextureUV;
#endif
    gl_Position = uViewProjMatrix * w;
}
