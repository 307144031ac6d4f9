#define GUI_MIN_EXTENT 0.000061
void main()
{
#ifdef DIFFUSE_MAP
    vec2 lo = vTextureUVAtlasMin_Extents.st;
    vec2 sz = abs(vTextureUVAtlasMin_Extents.pq);
    vec2 uv = vTextureUV2D;
    vec2 c = min(max(uv, lo), lo + sz);
    vec2 w = mod(uv - lo, max(sz, vec2(GUI_MIN_EXTENT))) + lo;
    vec2 p = vec2(sz.s >= GUI_MIN_EXTENT ? w.s : c.s, sz.t >= GUI_MIN_EXTENT ? w.t : c.t);
#ifdef GUI_MIPMAP
    vec4 t = texture2D(uDiffuseMap, p);
#else
    vec4 t = texture2DLodCompat(uDiffuseMap, p, 0.0);
#endif
    if (uv.s < -60000.0)
        t = vec4(1.0);
#ifdef VERTEX_COLOUR
    gl_FragColor = t * vColour;
#else
    gl_FragColor = t;
#endif
#elif defined(VERTEX_COLOUR)
    gl_FragColor = vColour;
#else
    gl_FragColor = vec4(0.0);
#endif
}
