
// ---- 3D treatment ----

// Cross of mask-field samples two texels around uv, shared by the relief
// lightings: F0 at uv, then +x, -x, +y, -y.
void fxReliefTaps(vec2 uv, out vec4 F0, out vec4 Fxp, out vec4 Fxm, out vec4 Fyp, out vec4 Fym)
{
    vec2 e = 2.0 * fieldTexel;
    F0 = field(uv);
    Fxp = field(uv + vec2(e.x, 0.0));
    Fxm = field(uv - vec2(e.x, 0.0));
    Fyp = field(uv + vec2(0.0, e.y));
    Fym = field(uv - vec2(0.0, e.y));
}
float fxDomeHeight(vec4 F) { return 0.65 * F.b + 0.35 * F.g; }
vec2 fxDomeGrad(vec4 Fxp, vec4 Fxm, vec4 Fyp, vec4 Fym)
{
    return vec2(fxDomeHeight(Fxp) - fxDomeHeight(Fxm), fxDomeHeight(Fyp) - fxDomeHeight(Fym));
}
vec2 fxLumaGrad(vec4 F0, vec4 Fxp, vec4 Fxm, vec4 Fyp, vec4 Fym)
{
    return F0.r >= 0.2 ? vec2(Fxp.a - Fxm.a, Fyp.a - Fym.a) : vec2(0.0);
}

// Older relief lighting of a straight colour.
vec3 vol3D(vec3 col, vec2 uv, float amt)
{
    if (amt <= 0.001) return col;
    vec4 F0, Fxp, Fxm, Fyp, Fym;
    fxReliefTaps(uv, F0, Fxp, Fxm, Fyp, Fym);
    vec2 gB = fxDomeGrad(Fxp, Fxm, Fyp, Fym);
    vec2 gL = fxLumaGrad(F0, Fxp, Fxm, Fyp, Fym);
    vec2 gM = vec2(Fxp.r - Fxm.r, Fyp.r - Fym.r);
    vec3 N = normalize(vec3(-(7.0 * gB + 1.2 * gM + 1.8 * gL), 1.0));
    vec3 L = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
    float diffuse = (0.3 + clamp(dot(N, L), 0.0, 1.0)) / (0.3 + L.z);
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float specular = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - pow(H.z, 40.0), 0.0);
    float occlusion = mix(1.0, 0.55 + 0.45 * smoothstep(0.0, 0.6, F0.b), F0.b <= 0.98 ? 1.0 : 0.0);
    vec3 lit = col * diffuse * occlusion + (0.6 * col + 0.4) * rim * 0.7 + 0.55 * specular;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, F0.r + 0.5 * F0.g));
}
vec4 vol3DPM(vec4 pm, vec2 uv, float amt)
{
    vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3(0.0);
    return vec4(vol3D(c, uv, amt) * pm.a, pm.a);
}

// Glossy tube along an iso-line of the wide mask (PM).
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset,
              float lumpy)
{
    if (width <= 0.001) return vec4(0.0);
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + 0.2 * inset;
    vec2 pp = uv * vec2(ASPECT(), 1.0);
    float nz = (fbm2(7.0 * pp + vec2(0.0, 0.1 * time)) - 0.5) * lumpy * 1.2;
    float b = field(uv).b;
    float w = 1.0 - abs(b - cb) / hw + nz;
    if (w <= 0.0) return vec4(0.0);
    vec2 e = 1.5 * fieldTexel;
    float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
    float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz, nz), 1.0));
    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float d = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = (1.0 - N.z) * (1.0 - N.z);
    vec3 colour = mix(c0, c1, d) * (0.45 + 0.7 * d) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(colour * al, al);
}

// Studio 3D: lit relief of a PM effect colour, 3D rim along the silhouette
// and a drop shadow behind the figure.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow)
{
    vec4 F0, Fxp, Fxm, Fyp, Fym;
    fxReliefTaps(uv, F0, Fxp, Fxm, Fyp, Fym);
    vec2 gB = fxDomeGrad(Fxp, Fxm, Fyp, Fym);
    vec2 gL = fxLumaGrad(F0, Fxp, Fxm, Fyp, Fym);
    vec3 N = normalize(vec3(-(7.5 * gB + 2.2 * gL) * relief, 1.0));

    vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3(0.0);
    float cm = max(c.r, max(c.g, c.b));
    vec3 hue = cm > 1e-3 ? c / cm : vec3(1.0);

    vec2 bv = 1.6 * bodyVel(uv);
    vec3 V = vec3(0.0, 0.0, 1.0);
    vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
    vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
    vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));

    float dk = max(dot(N, Lk), 0.0);
    float df = max(dot(N, Lf), 0.0);
    float wrap = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
    float fresnel = pow(1.0 - max(N.z, 0.0), 2.5);
    vec3 Hk = normalize(Lk + V);
    float coat = pow(max(dot(N, Hk), 0.0), 110.0);
    float broad = pow(max(dot(N, Hk), 0.0), 14.0);
    float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F0.b));

    vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * 0.28 * df + 0.4) * ao +
               vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad) +
               mix(vec3(0.65, 0.8, 1.0), hue, 0.65) * fresnel * wrap * 0.9;
    lit = 1.0 - exp(-1.7 * lit);
    lit = mix(vec3(luma(lit)), lit, 1.18);
    vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

    vec2 g = fieldGrad(uv, 2);
    vec2 inward = length(g) > 1e-3 ? normalize(g) * 0.015 : vec2(0.0);
    vec4 s = srcPM(uv + inward);
    vec3 tint = fx.a > 0.25 ? c : (s.a > 1e-3 ? s.rgb / s.a : vec3(0.6));
    vec4 rim = rimTube3(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    vec4 res = over(rim, r);

    float sh = 0.55 * smoothstep(0.05, 0.55, field(uv - vec2(0.02, -0.032)).b) +
               0.35 * smoothstep(0.3, 0.6, field(uv - vec2(0.004, -0.006)).b);
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}
