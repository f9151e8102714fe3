
// The finished frame c (premultiplied) with the screen-anchored logo over it;
// uv is the undisplaced frame position. Placements 0 and 1 anchor nothing.
vec4 brandScreen(vec4 c, vec2 uv)
{
    int pl = int(brandLogoInfo.z + 0.5);
    if (!brandHasLogo() || pl < 2) return c;
    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    if (w > 0.92 * A) {
        h *= 0.92 * A / w;
        w = 0.92 * A;
    }
    const float m = 0.045;
    vec2 corner;
    if (pl == 2) corner = vec2(m, 1.0 - m - h);
    else if (pl == 3) corner = vec2(A - m - w, 1.0 - m - h);
    else if (pl == 4) corner = vec2(m, m);
    else if (pl == 5) corner = vec2(A - m - w, m);
    else corner = vec2((A - w) * 0.5, (1.0 - h) * 0.5);
    corner += brandLogoPos.xy * vec2(A, 1.0);
    vec4 l = brandLogoAt(toP(uv), corner, h);
    return l + c * (1.0 - l.a);
}

// The framework's wrapper hands it every finished frame.
#define FX_SCREEN_LAYER brandScreen
