void main()
{
#ifdef CLIP_PLANE
    if (dot(vec4(vWorldPos_ViewSpaceDepth.stp, 1.0), uClipPlane) < 0.0)
        discard;
#ifdef CLIP_PLANE_CLAMP
#ifndef OGLES2_BACKEND
    gl_FragDepth = 0.0;
#endif
#endif
#endif
    gl_FragColor = vVertexAlbedo;
}
