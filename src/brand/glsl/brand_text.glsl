
// Brand text lines. k is a line index, P a point in P space, org the
// bottom-left corner of a line in P space and h its height.
float brandW(int k)
{
    return (k >= 0 && k < brandLines) ? brandRow[k].w : 0.0;
}

float brandInk(int k, vec2 q)
{
    if (k < 0 || k >= brandLines) return 0.0;
    vec4 r = brandRow[k];
    if (!(q.x >= 0.0 && q.x <= r.w && q.y >= 0.0 && q.y <= 1.0)) return 0.0;
    vec2 t = vec2(q.x / max(r.w, 1e-4) * r.x, mix(r.z, r.y, q.y));
    return texture(brandTex, t).r;
}

float brandText(int k, vec2 P, vec2 org, float h)
{
    return brandInk(k, (P - org) / h);
}

float brandL(int k, vec2 P, vec2 org, float h)
{
    return brandText(k, P, org, h);
}

float brandR(int k, vec2 P, vec2 org, float h)
{
    return brandText(k, P, org - vec2(brandW(k) * h, 0.0), h);
}

float brandC(int k, vec2 P, vec2 org, float h)
{
    return brandText(k, P, org - vec2(0.5 * brandW(k) * h, 0.0), h);
}

float brandLB(int k, vec2 P, vec2 org, float h, float b)
{
    float v = brandL(k, P, org, h);
    if (b > 0.0) v = max(v, brandL(k, P - vec2(b * 0.075 * h, 0.0), org, h));
    return v;
}

float brandRB(int k, vec2 P, vec2 org, float h, float b)
{
    float v = brandR(k, P, org, h);
    if (b > 0.0) v = max(v, brandR(k, P + vec2(b * 0.075 * h, 0.0), org, h));
    return v;
}
